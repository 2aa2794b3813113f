#pragma once
// Writing one file so that readers see it whole or not at all.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Writes `length` bytes to `folder`/`name` (`name` already a safe single
// file name) through a temporary file in the same folder: created with
// O_CREAT|O_EXCL|O_NOFOLLOW, written in full, flushed to the disk when
// `sync`, closed, then renamed onto the final name (which replaces a file
// already there in one step, and replaces a link rather than following
// it). On any failure the temporary file is removed, an earlier file under
// the name stays as it was, and `error` gets the system's message.
bool WriteFileAtomically(const std::string& folder, const std::string& name, const uint8_t* data,
                         size_t length, bool sync, std::string& error);

// The temporary name used for `name`: "." + name (its first 200 bytes) + "."
// + six letters or digits + ".part".
std::string TemporaryNameFor(const std::string& name, uint64_t token);

// Where the tokens of temporary names come from; tests replace it to make
// the names predictable, as an attacker might guess them.
extern uint64_t (*temporaryToken)();

}  // namespace platform
