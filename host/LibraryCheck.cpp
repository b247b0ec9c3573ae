// The ELF checks of a library before dlopen: identification (class, byte order, version), type
// (shared object), machine, and every program header, with each loadable segment's file bytes
// inside the file. The expected class, byte order and machine are those this program was built
// for.
#include "host/LibraryCheck.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace orvhost
{

namespace
{

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

#if defined(__x86_64__)
// Settled when this program is compiled, and compared with the file's e_machine. A new machine
// needs a branch here, or the build stops.
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__powerpc64__)
constexpr unsigned kMachine = EM_PPC64;
#elif defined(__powerpc__)
constexpr unsigned kMachine = EM_PPC;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#else
#error "the machine's ELF code is not known: add it to the list"
#endif

// Pointer size decides, not the processor: a 32-bit program on a 64-bit machine can load 32-bit
// libraries alone.
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif

bool Refuse(std::string* why, const std::string& message)
{
  // The result is always false, so a check can refuse and give its reason in one return statement;
  // a null why discards the reason.
  if (why) *why = message;
  return false;
}

// [offset, offset + size) inside a file of fileSize bytes, without overflow.
bool Within(uint64_t offset, uint64_t size, uint64_t fileSize)
{
  // The subtraction is reached once offset is known not to exceed fileSize, so it cannot wrap.
  // Offset 100 and size 50 in 120 bytes: 50 exceeds the 20 left, so false. An empty range at the
  // very end is inside.
  return offset <= fileSize && size <= fileSize - offset;
}

bool CheckIdentity(const Header& header, std::string* why)
{
  // The identification bytes come first because they read the same in any ELF file; the wider
  // fields after them make sense once class and byte order match.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return Refuse(why, "not an ELF file");
  if (header.e_ident[EI_CLASS] != kClass)
    return Refuse(why, kClass == ELFCLASS64 ? "a 32-bit library, this program is 64-bit"
                                            : "a 64-bit library, this program is 32-bit");
  if (header.e_ident[EI_DATA] != kByteOrder) return Refuse(why, "a library of the other byte order");
  if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
    return Refuse(why, "an ELF file of an unknown version");
  // An object file that was never linked is type 1, for example, and is refused here.
  if (header.e_type != ET_DYN)
    return Refuse(why, "not a shared library (ELF type " + std::to_string(header.e_type) + ")");
  // Needed even when class and byte order agree: an AArch64 library (machine 183) passes all the
  // tests above on x86-64.
  if (header.e_machine != kMachine)
    return Refuse(why, "a library for another machine (ELF machine " + std::to_string(header.e_machine) + ")");
  return true;
}

bool CheckSegments(std::ifstream& file, const Header& header, uint64_t fileSize, std::string* why)
{
  if (header.e_phnum == 0) return Refuse(why, "no program headers");
  // The table is read straight into an array of ProgramHeader, so its entries must have exactly
  // that size.
  if (header.e_phentsize != sizeof(ProgramHeader)) return Refuse(why, "program headers of an unexpected size");
  // The count has 16 bits, so the product stays small, and the range check below runs before
  // anything of that size is allocated.
  const uint64_t tableBytes = uint64_t(header.e_phnum) * sizeof(ProgramHeader);
  if (!Within(header.e_phoff, tableBytes, fileSize)) return Refuse(why, "program headers beyond the end of the file");
  std::vector<ProgramHeader> segments(header.e_phnum);
  file.seekg(static_cast<std::streamoff>(header.e_phoff));
  if (!file.read(reinterpret_cast<char*>(segments.data()), static_cast<std::streamsize>(tableBytes)))
    return Refuse(why, "cannot read the program headers");
  bool loadable = false;
  for (const ProgramHeader& segment : segments)
  {
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    // A dynamic segment has its range checked too, but does not count as loadable.
    loadable = loadable || segment.p_type == PT_LOAD;
    // The size in the file is what matters; the size in memory may be larger, as zero-filled data
    // has no bytes in the file. Offset 4096 and size 8192 in a file of 10000 bytes: 8192 exceeds
    // the 5904 left, so it is refused as ending at byte 12288.
    if (!Within(segment.p_offset, segment.p_filesz, fileSize))
      return Refuse(why, "truncated: a segment ends at byte " + std::to_string(segment.p_offset + segment.p_filesz) +
                             " of a file of " + std::to_string(fileSize) + " bytes");
  }
  return loadable || Refuse(why, "no loadable segment");
}

}  // namespace

bool CheckSharedLibrary(const std::string& path, std::string* why)
{
  // Opened at its end, so that the position gives the file's size.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return Refuse(why, "cannot read it");
  const uint64_t fileSize = static_cast<uint64_t>(file.tellg());
  Header header{};
  // A short file is read as far as it goes, so that it gets a precise reason below instead of
  // failing the read.
  const uint64_t headerBytes = fileSize < sizeof header ? fileSize : sizeof header;
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(&header), static_cast<std::streamsize>(headerBytes)))
    return Refuse(why, "cannot read it");
  // Tested before the length: a text of 20 bytes is "not an ELF file", while the first 20 bytes of
  // a real library are "truncated". An empty file falls under the former.
  if (headerBytes < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return Refuse(why, "not an ELF file");
  if (headerBytes < sizeof header) return Refuse(why, "truncated: shorter than an ELF header");
  // The order matters: the segment check relies on header fields that have a known layout once the
  // identity check has passed.
  return CheckIdentity(header, why) && CheckSegments(file, header, fileSize, why);
}

}  // namespace orvhost
