// Preloaded into every test process of the PowerPC build while it runs under qemu-ppc (see
// tests/ppc/CMakeLists.txt). glibc's libm reads the FPSCR with the POWER9 forms of mffs (mffscrn,
// mffscrni, mffsl, ...), counting on older processors to execute them as a plain mffs, as every
// 32-bit PowerPC does. qemu-ppc's 32-bit CPU models raise an illegal-instruction signal instead;
// this handler rewrites the instruction in place to the plain mffs those processors perform and
// resumes at it (one signal per site, not per call), or, where the code cannot be made writable,
// performs that mffs itself and resumes after it. Any other illegal instruction still ends the
// process.
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

enum
{
  kNipRegister = 32,  // the program counter's slot in the saved general registers
  kFpscrSlot = 32,    // the FPSCR's slot after the 32 floating-point registers
  kPrimaryOpcode = 63,
  kMffsExtendedOpcode = 583
};

static int IsMffsForm(uint32_t insn)
{
  const uint32_t form = (insn >> 16) & 31;  // 0 is the plain mffs, which qemu executes itself
  return (insn >> 26) == kPrimaryOpcode && ((insn >> 1) & 0x3FF) == kMffsExtendedOpcode && (insn & 1) == 0 &&
         (form == 1 || (form >= 20 && form <= 24));
}

static void OnIllegalInstruction(int signo, siginfo_t* info, void* context)
{
  (void)info;
  mcontext_t* regs = ((ucontext_t*)context)->uc_mcontext.uc_regs;
  const uint32_t* pc = (const uint32_t*)regs->gregs[kNipRegister];
  if (!IsMffsForm(*pc))
  {
    signal(signo, SIG_DFL);
    raise(signo);
    return;
  }
  uint32_t* site = (uint32_t*)pc;
  const uintptr_t page = (uintptr_t)site & ~(uintptr_t)(sysconf(_SC_PAGESIZE) - 1);
  if (mprotect((void*)page, (size_t)sysconf(_SC_PAGESIZE), PROT_READ | PROT_WRITE | PROT_EXEC) == 0)
  {
    *site &= ~((uint32_t)31 << 16);  // the plain mffs to the same register
    __builtin___clear_cache((char*)site, (char*)(site + 1));
    return;
  }
  double* fp = (double*)&regs->fpregs;
  memcpy(&fp[(*pc >> 21) & 31], &fp[kFpscrSlot], sizeof(double));
  regs->gregs[kNipRegister] += 4;
}

__attribute__((constructor)) static void InstallFpscrMoveShim(void)
{
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = OnIllegalInstruction;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGILL, &action, NULL);
}
