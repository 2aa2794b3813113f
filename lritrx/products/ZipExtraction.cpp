/*
 * Unpacks a ZIP archive held in memory under a limit on the total expanded size. ReadZipArchive
 * first cuts off padding, then lets minizip walk the records through callbacks over a
 * MemoryStream. One pass checks every member name, and a second reads each member's packed bytes,
 * inflates them where needed and compares length and checksum. A failure in either pass goes
 * through `refuse`, which drops the members gathered so far.
 */
#include "lritrx/products/ZipExtraction.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lritrx {
namespace {

constexpr uint64_t kMaxMembers = 10000;
constexpr int kStored = 0, kDeflated = 8;
constexpr unsigned long kEncrypted = 1;  // general purpose flag bit 0

// The archive as minizip's stream: reads and seeks within the bytes given.
struct MemoryStream {
  const uint8_t* data;
  uint64_t size;
  uint64_t at = 0;
};

// The opaque pointer is the MemoryStream itself; handing it back makes it the `stream` argument of
// the other callbacks.
voidpf OpenStream(voidpf opaque, const void*, int) { return opaque; }
uLong ReadStream(voidpf, voidpf stream, void* buffer, uLong length) {
  auto* s = static_cast<MemoryStream*>(stream);
  // A read past the end is cut short, down to 0 bytes. The subtraction cannot wrap because `at`
  // never exceeds `size`, which SeekStream also keeps true.
  const uint64_t n = std::min<uint64_t>(length, s->size - s->at);
  // An empty archive has no bytes to point at.
  if (n > 0) std::memcpy(buffer, s->data + s->at, size_t(n));
  s->at += n;
  return uLong(n);
}
uLong WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T TellStream(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->at; }
long SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<MemoryStream*>(stream);
  const uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->at : s->size;
  // The offset is unsigned, so a negative one arrives as a huge value and fails here. From the
  // end, only offset 0 passes.
  if (offset > s->size - base) return -1;
  s->at = base + offset;
  return 0;
}
int CloseStream(voidpf, voidpf) { return 0; }
int StreamError(voidpf, voidpf) { return 0; }

struct ArchiveCloser {
  void operator()(void* z) const { unzClose(z); }
};

std::string Printable(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    // The backslash is escaped too, so that an escape in the output cannot be confused with the
    // same characters in a name; a newline becomes \x0A.
    if (c < 0x20 || c == 0x7F || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace

bool IsSafeMemberName(const std::string& name) {
  // Longer names would not fit a file system's 255 bytes with our temporary
  // suffix; EMWIN names are 8.3.
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

size_t ZipArchiveEnd(const uint8_t* data, size_t size) {
  constexpr size_t kEndRecord = 22;
  if (size < kEndRecord) return size;
  // The end record is 22 bytes plus a comment of at most 65535, and up to 1024 bytes of padding
  // may follow; nothing earlier is searched.
  const size_t earliest = size > kEndRecord + 65535 + 1024 ? size - kEndRecord - 65535 - 1024 : 0;
  // The search runs backwards from the last place a whole record fits, so the record nearest the
  // end wins and the reads up to `at + 21` stay inside the data.
  for (size_t at = size - kEndRecord + 1; at-- > earliest;) {
    if (data[at] == 'P' && data[at + 1] == 'K' && data[at + 2] == 5 && data[at + 3] == 6) {
      // Bytes 20 and 21 hold the comment length, low byte first. A record at 1000 with no comment
      // ends the archive at 1022; a comment running past the data is cut at `size`.
      size_t end = at + kEndRecord + (size_t(data[at + 20]) | size_t(data[at + 21]) << 8);
      return end <= size ? end : size;
    }
  }
  return size;
}

ZipContents ReadZipArchive(const uint8_t* data, size_t size, uint64_t limitBytes) {
  ZipContents out;
  // EMWIN files come in whole 1024-byte parts: what follows the archive's
  // end record is padding.
  size = ZipArchiveEnd(data, size);
  auto refuse = [&](const std::string& why) {
    out.members.clear();
    out.refused = why;
    return out;
  };
  MemoryStream stream{data, size};
  zlib_filefunc64_def io{OpenStream, ReadStream, WriteStream, TellStream, SeekStream, CloseStream, StreamError, &stream};
  std::unique_ptr<void, ArchiveCloser> archive(unzOpen2_64("", &io));
  if (!archive) return refuse("not a ZIP archive");
  unz_global_info64 global;
  if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK || global.number_entry > kMaxMembers)
    return refuse("too many members");

  // Every name is looked at before anything is unpacked.
  struct Listed {
    std::string name;
    unz_file_info64 info;
    unz64_file_pos position;
  };
  std::vector<Listed> listed;
  // A ZIP name length is a 16-bit field, so the longest name, 65535 bytes, fits with its
  // terminator.
  std::vector<char> name(65536);
  for (int r = global.number_entry ? unzGoToFirstFile(archive.get()) : UNZ_END_OF_LIST_OF_FILE; r != UNZ_END_OF_LIST_OF_FILE;
       r = unzGoToNextFile(archive.get())) {
    Listed entry;
    if (r != UNZ_OK || unzGetCurrentFileInfo64(archive.get(), &entry.info, name.data(), uLong(name.size()), nullptr, 0,
                                               nullptr, 0) != UNZ_OK ||
        unzGetFilePos64(archive.get(), &entry.position) != UNZ_OK)
      return refuse("unreadable member name");
    // Taken by its stated length, a name keeps an embedded zero byte, which the name check then
    // refuses as a control character.
    entry.name.assign(name.data(), entry.info.size_filename);
    if (!IsSafeMemberName(entry.name)) return refuse("unsafe member name '" + Printable(entry.name) + "'");
    listed.push_back(std::move(entry));
  }

  uint64_t total = 0;
  std::vector<uint8_t> packed(65536), chunk(65536);
  for (Listed& entry : listed) {
    const unz_file_info64& info = entry.info;
    // Stated sizes give an early refusal before any unpacking. `total` is at most `limitBytes`
    // whenever a member starts, so the subtraction cannot wrap.
    if (info.uncompressed_size > limitBytes - total)
      return refuse("expands beyond " + std::to_string(limitBytes) + " bytes");
    // The compressed bytes are taken as they are and inflated here, so that
    // what a member expands to is counted as it comes, whatever size it
    // states.
    int method = 0, level = 0;
    if ((info.flag & kEncrypted) || (info.compression_method != kStored && info.compression_method != kDeflated) ||
        unzGoToFilePos64(archive.get(), &entry.position) != UNZ_OK ||
        unzOpenCurrentFile2(archive.get(), &method, &level, 1) != UNZ_OK)
      return refuse("cannot read member '" + Printable(entry.name) + "'");
    ZipMember m;
    m.name = entry.name;
    // `failure` points into these two strings, so they must live as long as it does.
    const std::string damaged = "damaged member '" + Printable(m.name) + "'";
    const std::string beyond = "expands beyond " + std::to_string(limitBytes) + " bytes";
    z_stream z{};
    // Negative window bits select raw deflate: ZIP members carry no zlib header or trailer.
    if (method == kDeflated && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
      unzCloseCurrentFile(archive.get());
      return refuse(damaged);
    }
    // Frees the inflater's state on every way out, early refusals included; for a stored member
    // the pointer is null and nothing is called.
    std::unique_ptr<z_stream, int (*)(z_stream*)> inflater(method == kDeflated ? &z : nullptr, inflateEnd);
    // Stored data has no end marker of its own, so it counts as ended from the start and the
    // length and checksum decide.
    bool ended = method == kStored;
    const char* failure = nullptr;
    for (;;) {
      const int n = unzReadCurrentFile(archive.get(), packed.data(), unsigned(packed.size()));
      if (n < 0) failure = damaged.c_str();
      if (n <= 0) break;
      if (method == kStored) {
        total += uint64_t(n);
        if (total > limitBytes) failure = beyond.c_str();
        else m.bytes.insert(m.bytes.end(), packed.data(), packed.data() + n);
      } else {
        z.next_in = packed.data();
        z.avail_in = uInt(n);
        // On while input is left, or while output filled the whole chunk
        // (more may be waiting inside the inflater).
        while (!failure && !ended) {
          z.next_out = chunk.data();
          z.avail_out = uInt(chunk.size());
          const int r = inflate(&z, Z_NO_FLUSH);
          if (r == Z_BUF_ERROR) break;  // nothing to do without more input
          if (r != Z_OK && r != Z_STREAM_END) failure = damaged.c_str();
          ended = r == Z_STREAM_END;
          const size_t produced = chunk.size() - z.avail_out;
          // The stated sizes are the sender's word: the bytes are counted.
          total += produced;
          if (total > limitBytes) failure = beyond.c_str();
          else m.bytes.insert(m.bytes.end(), chunk.data(), chunk.data() + produced);
          // If the chunk came out exactly full there may be more, so inflate is called again even
          // without input; when nothing was pending, that call gives Z_BUF_ERROR, which is no
          // failure.
          if (z.avail_in == 0 && z.avail_out > 0) break;
        }
      }
      if (failure || (ended && method == kDeflated)) break;
    }
    unzCloseCurrentFile(archive.get());
    // The raw read leaves the checksum to this code. A deflated member must also have reached its
    // end marker, so a truncated one is refused.
    if (!failure && (!ended || m.bytes.size() != info.uncompressed_size ||
                     crc32_z(0, m.bytes.data(), m.bytes.size()) != info.crc))
      failure = damaged.c_str();
    if (failure) return refuse(failure);
    out.members.push_back(std::move(m));
  }
  return out;
}

}  // namespace lritrx
