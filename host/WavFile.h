// Stereo WAV files through libsndfile: a streaming writer for the render tool (16- or 24-bit
// PCM, or 32-bit float) and a reader for the tests that check what the tool wrote. Used on one
// thread at a time per file.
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

class WavWriter
{
public:
  // Opens the file for writing; null with a message when it cannot be created.
  static std::unique_ptr<WavWriter> Create(const std::string& path, int sampleRate, WavSampleFormat format,
                                           std::string* error);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends nFrames of the two channels. PCM output clips at full scale instead of wrapping.
  bool Write(const float* left, const float* right, uint32_t nFrames);
  // Finishes the header and closes the file; false with a message when anything failed.
  bool Close(std::string* error);

private:
  WavWriter() = default;
  SNDFILE* mFile = nullptr;
  std::vector<float> mInterleaved;
  bool mFailed = false;
  std::string mPath;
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
