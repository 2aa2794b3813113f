#pragma once
// Sarnavel: the LRIT frame processor. Takes the decoded bit stream as packed
// bytes (earliest bit in the most significant position) and turns it into
// the LRIT and EMWIN files the satellite sends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "Sarnavel/Statistics.h"

#if defined(_WIN32)
#define SARNAVEL_API __declspec(dllexport)
#else
#define SARNAVEL_API __attribute__((visibility("default")))
#endif

class CGoesProcessor;

namespace Sarnavel {

// Where the processor writes. The library never creates the folders.
struct SARNAVEL_API Settings {
#if defined(_WIN32)
  std::string lritFolder = "C:/LRITtemp/";
  std::string emwinFolder = "C:/EMWINtemp/";
  std::string logPath = "c:\\testBER.log";
#else
  std::string lritFolder = "LRITtemp/";
  std::string emwinFolder = "EMWINtemp/";
  std::string logPath = "testBER.log";
#endif
  // Every line of the processor goes here.
  std::FILE* console = stdout;
  // Called with the path of each output file once it is whole under its
  // final name.
  std::function<void(const std::string& path)> fileWritten;
  // Called for each file that was not written, with the cause.
  std::function<void(const FileLoss& loss)> fileNotWritten;
  // Called with each 892-byte transfer frame that passed Reed-Solomon and
  // goes on to the packet layer (fill frames do not), corrected, before its
  // packets are handled. The bytes are valid during the call only.
  std::function<void(const uint8_t* frame, size_t length)> frameAccepted;
  // Flush each output file to the disk before it takes its final name.
  bool syncFiles = true;
  // Only frames of this spacecraft reach the packet layer; -1: every spacecraft.
  int spacecraftId = -1;
  // While locked, a code block at the expected position goes to Reed-Solomon
  // whatever the errors of its sync marker (right after a frame that failed
  // decoding: if no more than 12 of its 32 bits are wrong, since a slipped
  // stream shows no marker there at all); the lock is lost only when frames
  // also fail decoding. Off: the marker threshold drops such frames.
  bool decodeDespiteMarkerErrors = false;
};

// Every output file first takes a temporary name in its folder and is
// renamed onto its final name once whole: "." + the name (its first 200
// bytes) + "." + six letters or digits + ".part", for example
// ".IMG_01.lrit.x7Qa2Z.part". True for names of that form, which a host
// may remove from its output folders at start: they are what a killed run
// left behind.
SARNAVEL_API bool IsTemporaryOutputName(const std::string& fileName);

// The library's writer, for hosts that want the same guarantees for their
// own files: folder/name (name a single file name) whole or not at all;
// an earlier file under the name stays until the new one is complete; a
// link at the name is replaced, never followed. `sync` flushes the data to
// the disk before the rename. On failure `error` (if given) gets the
// system's message.
SARNAVEL_API bool WriteOutputFileAtomically(const std::string& folder, const std::string& name,
                                            const void* data, size_t length, bool sync,
                                            std::string* error = nullptr);

class SARNAVEL_API Sarnavel {
 public:
  // Throws std::bad_alloc when the processor's buffers cannot be had.
  Sarnavel(bool showIncomming, bool showCompleted, int berRate);
  Sarnavel(bool showIncomming, bool showCompleted, int berRate, const Settings& settings);
  ~Sarnavel();
  Sarnavel(const Sarnavel&) = delete;
  Sarnavel& operator=(const Sarnavel&) = delete;

  // Copies one block of decoded bytes into the receiver and processes it.
  // A length of 0 or less changes nothing.
  void ProcessBuffer(uint8_t* buffer, int bufLength);
  // Whole 1024-byte stretches scanned without sync since the last good frame (0..100).
  int GetBadFrameCount();
  // Every counter of the processor, exact at the moment of the call.
  Statistics GetStatistics() const;

 private:
  CGoesProcessor* lrit_processor;
};

}  // namespace Sarnavel
