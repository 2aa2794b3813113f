#pragma once
// Holds the files a run wrote against the manifest of the simulated pass.
// The manifest lists what the receiver writes; the product stage adds to
// emwin/ the members of the ZIP archives among them, known here from the
// archives themselves (read with libzip, not with the stage's own reader).
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "simulator/Manifest.h"
#include "simulator/Sha256.h"

struct ManifestOutcome {
  size_t expected = 0, exact = 0, missing = 0, wrong = 0;
};

inline ManifestOutcome CheckAgainstManifest(const std::filesystem::path& manifestPath,
                                            const std::filesystem::path& outDir) {
  auto manifest = sim::ParseManifest(ReadText(manifestPath));
  EXPECT_TRUE(manifest.has_value()) << manifestPath;
  ManifestOutcome o;
  if (!manifest) return o;
  for (const auto& f : manifest->files) {
    ++o.expected;
    auto p = outDir / f.folder / f.name;
    if (!std::filesystem::exists(p)) {
      ++o.missing;
      continue;
    }
    std::string bytes = ReadText(p);
    bool same = bytes.size() == f.bytes &&
                sim::Sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == f.sha256;
    ++(same ? o.exact : o.wrong);
    if (!same) ADD_FAILURE() << "wrong content: " << p;
  }
  return o;
}

inline bool SameAsManifest(const std::filesystem::path& path, const sim::ManifestFile& f) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::string bytes = ReadText(path);
  return bytes.size() == f.bytes &&
         sim::Sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == f.sha256;
}

struct ArchiveMember {
  std::string name, bytes;
};

// The members of the ZIP archive `bytes` (the zero padding of an EMWIN
// file after it is allowed); nullopt when libzip cannot read it whole.
inline std::optional<std::vector<ArchiveMember>> ReadArchiveMembers(const std::string& bytes) {
  // The archive ends with its end record (22 bytes and the comment).
  size_t size = bytes.size();
  size_t endRecord = bytes.rfind(std::string("PK\x05\x06", 4));
  if (endRecord != std::string::npos && endRecord + 22 <= size)
    size = std::min(size, endRecord + 22 + (uint8_t(bytes[endRecord + 20]) |
                                            size_t(uint8_t(bytes[endRecord + 21])) << 8));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), size, 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    return std::nullopt;
  }
  std::optional<std::vector<ArchiveMember>> members{std::in_place};
  for (zip_int64_t i = 0; members && i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE;
    zip_file_t* file = zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 &&
                               (stat.valid & needed) == needed
                           ? zip_fopen_index(archive, zip_uint64_t(i), 0)
                           : nullptr;
    if (!file) {
      members.reset();
      break;
    }
    // Read on to the member's end, where libzip checks its CRC-32.
    ArchiveMember m{stat.name, {}};
    char chunk[4096];
    zip_int64_t got;
    while ((got = zip_fread(file, chunk, sizeof chunk)) > 0) m.bytes.append(chunk, size_t(got));
    zip_fclose(file);
    if (got < 0 || m.bytes.size() != stat.size) members.reset();
    else members->push_back(std::move(m));
  }
  zip_discard(archive);  // frees the source too
  return members;
}

inline bool IsZipFileName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".ZIP";
}

inline uint32_t BigEndian(const std::string& bytes, size_t at, int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
  return v;
}

// The data field of `file` when it is an HRIT EMWIN file (file type 2;
// product record 129: NOAA product 9, compression 10): a ZIP archive.
inline std::optional<std::string> HritEmwinArchive(const std::string& file) {
  constexpr size_t kPrimary = 16, kRecordHead = 3;
  if (file.size() < kPrimary || file[0] != 0 || file[3] != 2) return std::nullopt;
  const size_t headers = BigEndian(file, 4, 4);
  if (headers > file.size()) return std::nullopt;
  for (size_t at = 0; at + kRecordHead <= headers;) {
    const size_t length = BigEndian(file, at + 1, 2);
    if (length < kRecordHead || at + length > headers) return std::nullopt;
    // Record 129: agency (4), product, sub-product, parameter (2 each), compression.
    if (uint8_t(file[at]) == 129 && length >= kRecordHead + 11 &&
        BigEndian(file, at + 7, 2) == 9 && uint8_t(file[at + 13]) == 10)
      return file.substr(headers);
    at += length;
  }
  return std::nullopt;
}

// The bulletins the product stage unpacks into emwin/ from the manifest's
// archives that stand whole under `outDir` (the EMWIN stream's, kept as
// .ZIP, and HRIT EMWIN files): one entry a member, with the member's size
// and SHA-256. An archive written whole that libzip cannot read fails the
// test: the passes send real archives.
inline std::vector<sim::ManifestFile> ExtractedBulletins(const sim::Manifest& manifest,
                                                         const std::filesystem::path& outDir) {
  std::vector<sim::ManifestFile> bulletins;
  for (const auto& f : manifest.files) {
    std::filesystem::path path = outDir / f.folder / f.name;
    if (!SameAsManifest(path, f)) continue;
    std::optional<std::string> archive;
    if (f.folder == "emwin" && IsZipFileName(f.name)) archive = ReadText(path);
    else if (f.folder == "lrit") archive = HritEmwinArchive(ReadText(path));
    if (!archive) continue;
    auto members = ReadArchiveMembers(*archive);
    if (!members) {
      ADD_FAILURE() << "not a readable ZIP archive: " << path;
      continue;
    }
    for (const ArchiveMember& m : *members)
      bulletins.push_back({m.name, "emwin", m.bytes.size(),
                           sim::Sha256Hex(reinterpret_cast<const uint8_t*>(m.bytes.data()),
                                          m.bytes.size())});
  }
  return bulletins;
}

// Everything a run of `receive` leaves in lrit/ and emwin/: the manifest's
// files and the bulletins unpacked from its archives.
inline std::vector<sim::ManifestFile> ExpectedOutput(const sim::Manifest& manifest,
                                                     const std::filesystem::path& outDir) {
  std::vector<sim::ManifestFile> files = manifest.files;
  std::vector<sim::ManifestFile> bulletins = ExtractedBulletins(manifest, outDir);
  files.insert(files.end(), bulletins.begin(), bulletins.end());
  return files;
}
