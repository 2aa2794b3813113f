#pragma once
// SigMF recordings: a JSON metadata file NAME.sigmf-meta beside the samples
// in NAME.sigmf-data. From the metadata: global core:datatype (complex
// types only: cf64, cf32, ci32, ci16, ci8, cu32, cu16, cu8, with _le or _be
// for the wider ones), core:sample_rate, and the first capture's
// core:frequency when present.
#include <optional>
#include <string>
#include <string_view>

#include "lritrx/input/SampleEncoding.h"

namespace lritrx {

struct SigMfInfo {
  SampleEncoding encoding;
  double sampleRate = 0;
  std::optional<double> frequency;  // Hz
};

// False with a reason in `error` for metadata that gives no usable I/Q.
bool ParseSigMfMeta(std::string_view text, SigMfInfo& info, std::string& error);
std::optional<SampleEncoding> ParseSigMfDatatype(const std::string& datatype);

// The metadata and data paths of a recording named by either file.
bool IsSigMfPath(const std::string& path);
std::string SigMfMetaPath(const std::string& path);
std::string SigMfDataPath(const std::string& path);

// Reads NAME.sigmf-meta (at most a few megabytes) and parses it.
bool ReadSigMfMeta(const std::string& metaPath, SigMfInfo& info, std::string& error);

}  // namespace lritrx
