// Stereo WAV files through libsndfile: a streaming writer for the tools (16- or 24-bit PCM, or
// 32-bit float; RF64 once the file outgrows the 4 GiB of a plain WAV) and a reader for the tests
// that check what the tools wrote. Used on one thread at a time per file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace orvhost
{

enum class WavSampleFormat
{
  kPcm16,
  kPcm24,
  kFloat32
};

// Writes into a temporary file beside the target and renames it into place at Close, so that an
// interrupted or failed write leaves whatever was at the path before. A target that exists and
// is not a regular file (/dev/null) is written in place. The same samples give the same bytes:
// no chunk carries a time stamp.
class WavWriter
{
public:
  // Opens the temporary file; null with a message naming the reason when it cannot be created.
  static std::unique_ptr<WavWriter> Create(const std::string& path, int sampleRate, WavSampleFormat format,
                                           std::string* error);
  ~WavWriter();  // without a successful Close: removes the temporary file
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends nFrames of the two channels (buffered). PCM output clips at full scale instead of
  // wrapping.
  bool Write(const float* left, const float* right, uint32_t nFrames);
  // Finishes the header, closes the file and renames it into place; false with a message when
  // anything failed (the temporary file is then removed).
  bool Close(std::string* error);

  // The file being written until Close: what a signal handler must remove when the process
  // is stopped mid-write (empty when the target is written in place).
  const std::string& TemporaryPath() const { return mTempPath; }

  // Test hook: with the environment variable ORVANTA_WAV_KEEP_RF64 set, files stay RF64 however
  // small, so that the RF64 path can be checked without writing 4 GiB.
  static constexpr const char* kKeepRf64Variable = "ORVANTA_WAV_KEEP_RF64";

private:
  WavWriter() = default;
  bool Flush();
  void Discard();

  SNDFILE* mFile = nullptr;
  std::vector<float> mInterleaved;  // fixed capacity, allocated at Create
  size_t mBuffered = 0;             // frames waiting in mInterleaved
  bool mFailed = false;
  int mWriteErrno = 0;
  std::string mPath, mTempPath;
};

struct WavContents
{
  int channels = 0;
  int sampleRate = 0;
  uint64_t frames = 0;
  int format = 0;              // libsndfile's format word (container | sample encoding)
  std::vector<float> samples;  // interleaved
};

// Reads a whole audio file. False with a message when libsndfile cannot read it.
bool ReadWav(const std::string& path, WavContents* contents, std::string* error);

}  // namespace orvhost
