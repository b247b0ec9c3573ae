// WAV writing and reading over libsndfile. The writer interleaves the two channels into a
// buffer it keeps between blocks, so that a steady stream of equal blocks allocates once.
#include "host/WavFile.h"

#include <sndfile.h>

namespace orvhost
{

std::unique_ptr<WavWriter> WavWriter::Create(const std::string& path, int sampleRate, WavSampleFormat format,
                                             std::string* error)
{
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | (format == WavSampleFormat::kPcm16   ? SF_FORMAT_PCM_16
                                 : format == WavSampleFormat::kPcm24 ? SF_FORMAT_PCM_24
                                                                     : SF_FORMAT_FLOAT);
  if (!sf_format_check(&info))
  {
    if (error) *error = "unsupported WAV format";
    return nullptr;
  }
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
  {
    if (error) *error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return nullptr;
  }
  std::unique_ptr<WavWriter> writer(new WavWriter);
  writer->mFile = file;
  writer->mPath = path;
  if (format != WavSampleFormat::kFloat32) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return writer;
}

WavWriter::~WavWriter()
{
  if (mFile) sf_close(mFile);
}

bool WavWriter::Write(const float* left, const float* right, uint32_t nFrames)
{
  if (!mFile || mFailed) return false;
  mInterleaved.resize(size_t(nFrames) * 2);
  for (uint32_t i = 0; i < nFrames; ++i)
  {
    mInterleaved[2 * size_t(i)] = left[i];
    mInterleaved[2 * size_t(i) + 1] = right[i];
  }
  if (sf_writef_float(mFile, mInterleaved.data(), nFrames) != static_cast<sf_count_t>(nFrames)) mFailed = true;
  return !mFailed;
}

bool WavWriter::Close(std::string* error)
{
  if (!mFile) return !mFailed;
  const int closed = sf_close(mFile);
  mFile = nullptr;
  if (mFailed || closed != 0)
  {
    if (error) *error = "error writing " + mPath + (closed != 0 ? std::string(": ") + sf_error_number(closed) : "");
    return false;
  }
  return true;
}

bool ReadWav(const std::string& path, WavContents* contents, std::string* error)
{
  *contents = WavContents();
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
  {
    if (error) *error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  contents->channels = info.channels;
  contents->sampleRate = info.samplerate;
  contents->frames = static_cast<uint64_t>(info.frames);
  contents->format = info.format;
  contents->samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t read = sf_readf_float(file, contents->samples.data(), info.frames);
  sf_close(file);
  if (read != info.frames)
  {
    if (error) *error = "short read from " + path;
    return false;
  }
  return true;
}

}  // namespace orvhost
