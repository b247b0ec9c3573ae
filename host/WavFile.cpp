// WAV writing and reading over libsndfile. The writer interleaves the two channels into a buffer
// of fixed size allocated at creation and hands it to libsndfile when it is full, so that small
// render blocks do not become one system call each. It writes RF64 with libsndfile's downgrade
// to a plain WAV at close for files that stay under 4 GiB. Its RF64 writer adds no PEAK chunk
// (whose time stamp would make every run's bytes differ); asking it not to would add one.
#include "host/WavFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvhost
{

namespace
{

constexpr size_t kBufferFrames = 8192;
constexpr int kMaxNameAttempts = 100;

// The float return sits after the switch so that each path through the function ends in a return;
// kFloat32 reaches it by its break.
int SubtypeOf(WavSampleFormat format)
{
  switch (format)
  {
    case WavSampleFormat::kPcm16:
      return SF_FORMAT_PCM_16;
    case WavSampleFormat::kPcm24:
      return SF_FORMAT_PCM_24;
    case WavSampleFormat::kFloat32:
      break;
  }
  return SF_FORMAT_FLOAT;
}

std::string DirectoryOf(const std::string& path)
{
  // Keeps the root apart from a bare name: "take.wav" gives ".", "/take.wav" gives "/", and
  // "out/take.wav" gives "out". Without the zero case, a file in the root would get an empty
  // directory.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why a file could not be created in the target's directory, in the user's terms.
std::string CreateFailure(const std::string& path, int error)
{
  // The directory is named because the failing open is normally that of a temporary file, whose
  // name the user never typed.
  const std::string directory = DirectoryOf(path);
  switch (error)
  {
    case ENOENT:
      return "cannot write " + path + ": the directory " + directory + " does not exist";
    case ENOTDIR:
      return "cannot write " + path + ": " + directory + " is not a directory";
    case EACCES:
    case EPERM:
      return "cannot write " + path + ": permission denied (no files can be created in " + directory + ")";
    default:
      return "cannot write " + path + ": " + std::strerror(error);
  }
}

std::string WriteFailure(const std::string& path, int error, const char* fallback)
{
  // An error of 0 means that no system call left a reason, so the caller's fallback text is used
  // instead.
  std::string reason = error != 0 ? std::strerror(error) : fallback;
  if (error == ENOSPC || error == EDQUOT) reason += " (the disk is full)";
  return "error writing " + path + ": " + reason;
}

// A new file beside the target, created exclusively: ".<name>.<pid>-<n>.part".
int CreateTemporary(const std::string& path, std::string* tempPath, int* error)
{
  // The temporary file shares the target's directory, hence its file system, which the rename in
  // Close needs. The process id keeps concurrent runs apart, and n separates several writers in
  // one process.
  const std::string stem = DirectoryOf(path) + "/." + BaseNameOf(path) + "." + std::to_string(getpid()) + "-";
  for (int n = 0; n < kMaxNameAttempts; ++n)
  {
    *tempPath = stem + std::to_string(n) + ".part";
    const int fd = open(tempPath->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    *error = errno;
    // Only a name already taken is worth another attempt; a missing directory or a denied
    // permission would fail the same way for each n. The last errno stays in *error for
    // CreateFailure.
    if (*error != EEXIST) break;
  }
  // Discard unlinks whatever this string names, so it must not keep the name of a file that was
  // not created here.
  tempPath->clear();
  return -1;
}

}  // namespace

std::unique_ptr<WavWriter> WavWriter::Create(const std::string& path, int sampleRate, WavSampleFormat format,
                                             std::string* error)
{
  auto refuse = [error](const std::string& message) {
    if (error) *error = message;
    return std::unique_ptr<WavWriter>();
  };
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_RF64 | SubtypeOf(format);
  // The format is checked before anything on disk is touched, so an unsupported rate leaves no
  // temporary file.
  if (!sf_format_check(&info)) return refuse("unsupported WAV format");

  struct stat target;
  // A stat that fails for whatever reason counts as "no such target"; CreateTemporary then meets
  // the actual obstacle and reports it.
  const bool exists = stat(path.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) return refuse("cannot write " + path + ": it is a directory");
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<WavWriter> writer(new WavWriter);
  writer->mPath = path;
  int fd = -1, openError = 0;
  // A device or pipe must be opened itself, since a rename would replace its directory entry by a
  // plain file. mTempPath stays empty in this case, which tells Close not to rename and Discard
  // not to unlink.
  if (exists && !S_ISREG(target.st_mode))
  {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    openError = errno;
  }
  else
    fd = CreateTemporary(path, &writer->mTempPath, &openError);
  if (fd < 0) return refuse(CreateFailure(path, openError));

  // Cleared so that a nonzero errno after the call comes from the call and not from something
  // earlier. libsndfile can also refuse for reasons of its own that set no errno.
  errno = 0;
  writer->mFile = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);  // closes fd, also on failure
  if (!writer->mFile)
  {
    // Both reasons are saved before Discard, whose unlink may overwrite errno.
    const int openErrno = errno;
    const std::string reason = sf_strerror(nullptr);
    writer->Discard();
    return refuse(openErrno != 0 ? WriteFailure(path, openErrno, "") : "cannot write " + path + ": " + reason);
  }
  // The downgrade has to be requested before the first audio is written. The variable counts by
  // its presence, so even an empty value keeps RF64.
  if (!std::getenv(kKeepRf64Variable)) sf_command(writer->mFile, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  // Float files need no clipping: samples beyond full scale are stored as they are.
  if (format != WavSampleFormat::kFloat32) sf_command(writer->mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  writer->mInterleaved.resize(kBufferFrames * 2);
  return writer;
}

WavWriter::~WavWriter()
{
  // Reached with mFile set only when Close was not called. After a successful Close both mFile and
  // mTempPath are empty, and the destructor leaves the finished file alone.
  if (mFile) sf_close(mFile);
  Discard();
}

void WavWriter::Discard()
{
  if (!mTempPath.empty()) unlink(mTempPath.c_str());
  mTempPath.clear();
}

bool WavWriter::Write(const float* left, const float* right, uint32_t nFrames)
{
  if (!mFile || mFailed) return false;
  for (uint32_t i = 0; i < nFrames; ++i)
  {
    // mBuffered counts frames, not samples: with 3 frames waiting, the next pair goes to slots 6
    // and 7. Flush sets the count back to 0 at 8192, so the index stays inside the 16384 floats.
    mInterleaved[2 * mBuffered] = left[i];
    mInterleaved[2 * mBuffered + 1] = right[i];
    if (++mBuffered == kBufferFrames && !Flush()) return false;
  }
  return true;
}

bool WavWriter::Flush()
{
  // After a failure nothing more is written, so mWriteErrno keeps the reason of the first failed
  // write.
  if (mBuffered == 0 || mFailed) return !mFailed;
  errno = 0;
  const sf_count_t frames = static_cast<sf_count_t>(mBuffered);
  if (sf_writef_float(mFile, mInterleaved.data(), frames) != frames)
  {
    mFailed = true;
    mWriteErrno = errno;
  }
  mBuffered = 0;
  return !mFailed;
}

bool WavWriter::Close(std::string* error)
{
  if (!mFile) return false;
  // The result is not needed here, because a failure stays recorded in mFailed and is looked at
  // below, after the file is closed.
  Flush();
  errno = 0;
  // The close completes the header and may itself fail, for example on a full disk, so it must
  // come before the rename. Its errno is saved at once.
  const int closed = sf_close(mFile);
  const int closeErrno = errno;
  mFile = nullptr;
  std::string message;
  // The chain reports the earliest failure and reaches the rename only when writing and closing
  // both succeeded. A target written in place has no temporary path and falls through to the last
  // branch.
  if (mFailed)
    message = WriteFailure(mPath, mWriteErrno, "short write");
  else if (closed != 0)
    message = WriteFailure(mPath, closeErrno, sf_error_number(closed));
  else if (!mTempPath.empty() && std::rename(mTempPath.c_str(), mPath.c_str()) != 0)
    message = "cannot replace " + mPath + ": " + std::strerror(errno);
  else
    mTempPath.clear();
  if (message.empty()) return true;
  Discard();
  if (error) *error = message;
  return false;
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
  // Sized in samples, while libsndfile's readf call below counts frames: 100 stereo frames need
  // 200 floats. PCM data arrives scaled to the float range, so a 16-bit 16384 reads as 0.5.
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
