#include "workers/Containment.h"

#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <sched.h>

#include <cerrno>
#include <initializer_list>

namespace orvane::workers {

namespace {

// The ruleset's attributes as the newest kernels take them; older ones are given a prefix.
struct RulesetAttributes {
    std::uint64_t handledFs = 0;
    std::uint64_t handledNet = 0;
    std::uint64_t scoped = 0;
};

// Every file system right each ABI knows: 13 in the first, then one more with each of 2, 3, 5.
std::uint64_t fileRights(std::uint32_t abi) {
    int count = 13;
    count += abi >= 2 ? 1 : 0; // linking or renaming across folders
    count += abi >= 3 ? 1 : 0; // truncating
    count += abi >= 5 ? 1 : 0; // device ioctls
    return (std::uint64_t(1) << count) - 1;
}

// One comparison of a system call's argument, with every field given.
scmp_arg_cmp argument(unsigned index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
    return {index, op, a, b};
}

} // namespace

bool applyLimits([[maybe_unused]] const Limits& limits) {
    const rlimit none{0, 0};
    // The socket, the descriptors of one task and what the libraries open on them.
    const rlimit descriptors{64, 64};
    if (setrlimit(RLIMIT_CORE, &none) != 0 || setrlimit(RLIMIT_NOFILE, &descriptors) != 0) {
        return false;
    }
#ifdef ORVANE_WORKERS_UNLIMITED_ADDRESS_SPACE
    return true;
#else
    const rlimit space{limits.addressSpace, limits.addressSpace};
    return setrlimit(RLIMIT_AS, &space) == 0;
#endif
}

std::uint32_t applyLandlock(const std::vector<std::filesystem::path>& readable) {
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi <= 0) {
        return 0;
    }
    RulesetAttributes attributes;
    attributes.handledFs = fileRights(std::uint32_t(abi));
    std::size_t size = sizeof(std::uint64_t);
    if (abi >= 4) {
        attributes.handledNet = 0x3; // binding and connecting TCP ports
        size = 2 * sizeof(std::uint64_t);
    }
    if (abi >= 6) {
        attributes.scoped = 0x3; // abstract UNIX sockets and signals outside the worker
        size = sizeof(RulesetAttributes);
    }
    const long ruleset = syscall(SYS_landlock_create_ruleset, &attributes, size, 0);
    if (ruleset < 0) {
        return 0;
    }
    // Nothing beneath any folder is allowed but reading beneath the given ones. Descriptors
    // already open stay usable.
    for (const auto& folder : readable) {
        const int beneath = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (beneath < 0) {
            continue;
        }
        const landlock_path_beneath_attr rule{
            LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR, beneath};
        syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        close(beneath);
    }
    const bool applied = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                         syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(int(ruleset));
    return applied ? std::uint32_t(abi) : 0;
}

bool applySeccomp(bool openForReading) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (filter == nullptr) {
        return false;
    }
    bool ok = true;
    const auto allow = [&](int call) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    };
    for (const int call :
         {// descriptors it holds
          SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(readv), SCMP_SYS(writev), SCMP_SYS(pread64),
          SCMP_SYS(pwrite64), SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(fcntl),
          SCMP_SYS(dup), SCMP_SYS(dup3), SCMP_SYS(ftruncate), SCMP_SYS(fallocate), SCMP_SYS(fsync),
          SCMP_SYS(fdatasync), SCMP_SYS(recvmsg), SCMP_SYS(sendmsg), SCMP_SYS(poll),
          SCMP_SYS(ppoll),
          // shared memory for pixels; pipes and event counters, which thread pools wake each
          // other with and the sanitizers probe memory through: none has a path
          SCMP_SYS(memfd_create), SCMP_SYS(pipe2), SCMP_SYS(eventfd2),
          // memory
          SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect),
          SCMP_SYS(madvise),
          // threads of the decoders
          SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(gettid),
          SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(set_tid_address),
          // signals, time, identity
          SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
          SCMP_SYS(sigaltstack), SCMP_SYS(getpid), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
          SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday),
          SCMP_SYS(getrusage), SCMP_SYS(getrandom), SCMP_SYS(exit), SCMP_SYS(exit_group)}) {
        allow(call);
    }
    // Threads, but no new processes.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
    // clone3's flags sit behind a pointer the filter cannot read; the C library falls back to
    // clone when told the call does not exist.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // Status of an open descriptor, but of no path.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                                argument(3, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(statx), 1,
                                argument(2, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) == 0;
    // Reading any limit of its own, and setting its own processor time before each task.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2,
                                argument(0, SCMP_CMP_EQ, 0), argument(2, SCMP_CMP_EQ, 0)) == 0;
    ok = ok &&
         seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2,
                          argument(0, SCMP_CMP_EQ, 0), argument(1, SCMP_CMP_EQ, RLIMIT_CPU)) == 0;
    if (openForReading) {
        constexpr scmp_datum_t writing =
            O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_TMPFILE;
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                                    argument(2, SCMP_CMP_MASKED_EQ, writing, 0)) == 0;
        // The font library asks whether it may read a font before it opens it.
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(access), 1,
                                    argument(1, SCMP_CMP_EQ, R_OK)) == 0;
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(faccessat), 1,
                                    argument(2, SCMP_CMP_EQ, R_OK)) == 0;
    }
    // Signals to itself only, as abort() sends.
    const auto self = scmp_datum_t(getpid());
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                                argument(0, SCMP_CMP_EQ, self)) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1,
                                argument(0, SCMP_CMP_EQ, self)) == 0;
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

bool limitTaskCpu(unsigned taskCpuSeconds) {
    rusage used{};
    rlimit limit{};
    if (getrusage(RUSAGE_SELF, &used) != 0 || getrlimit(RLIMIT_CPU, &limit) != 0) {
        return false;
    }
    // The limit counts whole seconds of the process's life, so it is moved on from what the
    // worker has used so far, rounded up.
    const auto spent = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
    limit.rlim_cur = spent + taskCpuSeconds;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) {
        return false;
    }
    return setrlimit(RLIMIT_CPU, &limit) == 0;
}

} // namespace orvane::workers
