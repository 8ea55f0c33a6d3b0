#include "ProcessState.h"

#include "TestSupport.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "actors/Bullet.h"
#include "platform/AudioDevice.h"
#include "platform/Random.h"
#include "platform/SoundCommand.h"
#include "shell/PlainDrawing.h"
#include "shell/VBMP3Wrap.h"

extern char** environ;

namespace murlo_test {

namespace {

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr) vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    return vars;
}

void PutBackEnvironment(const std::map<std::string, std::string>& saved) {
    for (const auto& var : Environment()) {
        if (saved.count(var.first) == 0) unsetenv(var.first.c_str());
    }
    for (const auto& var : saved) setenv(var.first.c_str(), var.second.c_str(), 1);
}

std::string WorkingDirectory() {
    char here[PATH_MAX];
    return getcwd(here, sizeof here) != nullptr ? here : "";
}

// The signals a program may catch (the real-time ones glibc keeps for itself
// refuse sigaction and are left out).
struct Disposition {
    int signal;
    struct sigaction action;
};

std::vector<Disposition> Dispositions() {
    std::vector<Disposition> all;
    for (int s = 1; s < NSIG; ++s) {
        if (s == SIGKILL || s == SIGSTOP) continue;
        Disposition d{s, {}};
        if (sigaction(s, nullptr, &d.action) == 0) all.push_back(d);
    }
    return all;
}

bool SameHandler(const struct sigaction& a, const struct sigaction& b) {
    if ((a.sa_flags & SA_SIGINFO) != (b.sa_flags & SA_SIGINFO)) return false;
    if (a.sa_flags & SA_SIGINFO) return a.sa_sigaction == b.sa_sigaction;
    return a.sa_handler == b.sa_handler;
}

sigset_t SignalMask() {
    sigset_t mask;
    sigemptyset(&mask);
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

// SDL 2 (under sdl12-compat on Debian 13) starts its console keyboard with
// every init of its dummy video driver, and looks for two free real-time
// signals from SIGRTMIN+2 up for the console's switches. With no console to
// switch it gives them back, but the first one's saved action was overwritten
// while it looked for the second (core/linux/SDL_evdev_kbd.c,
// setup_vt_signal): its own handler stays, on one more signal at each init.
// Such a handler lives in SDL 2's library, never in the game's code or a
// test's; anything else on those signals is the test's own.
bool LeftBySdl2sConsoleKeyboard(int signal, const struct sigaction& before, const struct sigaction& now) {
    if (signal < SIGRTMIN + 2 || signal > SIGRTMAX) return false;
    if ((before.sa_flags & SA_SIGINFO) || before.sa_handler != SIG_DFL) return false;
    if ((now.sa_flags & SA_SIGINFO) || now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) return false;
    Dl_info where;
    if (dladdr(reinterpret_cast<void*>(now.sa_handler), &where) == 0 || where.dli_fname == nullptr) return false;
    const char* file = std::strrchr(where.dli_fname, '/');
    return std::strcmp(file != nullptr ? file + 1 : where.dli_fname, "libSDL2-2.0.so.0") == 0;
}

bool SameMask(const sigset_t& a, const sigset_t& b) {
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&a, s) != sigismember(&b, s)) return false;
    }
    return true;
}

class ProcessStateGuard : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        environment_ = Environment();
        cwd_ = WorkingDirectory();
        umask_ = CurrentUmask();
        dispositions_ = Dispositions();
        mask_ = SignalMask();
        libraryPath_ = VBMP3Wrap::LibraryPath();
        GameSrand(1);
        GameRandScript({});
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        // A listener left behind would be called (into a test that is gone)
        // by the next sound command, the guard's own included.
        SetSoundCommandListener(nullptr);
        PutBackEnvironment(environment_);
        const std::string cwd = WorkingDirectory();
        if (cwd != cwd_) {
            ADD_FAILURE() << "the test left the working directory in " << cwd << " (it was " << cwd_ << ")";
            if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << cwd_;
        }
        const mode_t mask = CurrentUmask();
        if (mask != umask_) {
            ADD_FAILURE() << "the test left the umask at " << OctalMode(mask) << " (it was " << OctalMode(umask_) << ")";
            umask(umask_);
        }
        GameRandScript({});

        if (PlainDrawing()) {
            ADD_FAILURE() << "the test left plain drawing on";
            SetPlainDrawing(false);
        }
        if (Bullet::LoadCount != 0 || !Bullet::models.empty()) {
            ADD_FAILURE() << "the test left the bullets' shared models held (" << Bullet::LoadCount
                          << " bullets active, " << Bullet::models.size() << " models)";
            // Their window is gone with the test: what they held is dropped, not freed.
            Bullet::models.clear();
            Bullet::DL_Particle = 0;
            Bullet::LoadCount = 0;
        }
        if (VBMP3Wrap::LoadCount != 0) {
            ADD_FAILURE() << "the test left the MP3 player library bound (" << VBMP3Wrap::LoadCount
                          << " Init without Finalize; scenes keep it bound, VBMP3Wrap::Unload drops it)";
            VBMP3Wrap::Unload();
        }
        if (VBMP3Wrap::LibraryPath() != libraryPath_) {
            ADD_FAILURE() << "the test left VBMP3Wrap pointed at " << VBMP3Wrap::LibraryPath();
            VBMP3Wrap::SetLibraryPath("");
        }
        const bool mixerOpen = AudioDevice::IsOpen();
        const Uint32 systems = SDL_WasInit(SDL_INIT_EVERYTHING);
        if (mixerOpen) ADD_FAILURE() << "the test left SDL_mixer open";
        if (systems != 0) {
            ADD_FAILURE() << "the test left SDL initialised (subsystems 0x" << std::hex << systems << ")";
        }
        if (mixerOpen || systems != 0) QuitSdl();

        for (const Disposition& before : dispositions_) {
            struct sigaction now;
            if (sigaction(before.signal, nullptr, &now) != 0 || SameHandler(now, before.action)) continue;
            if (LeftBySdl2sConsoleKeyboard(before.signal, before.action, now)) {
                sigaction(before.signal, &before.action, nullptr);
                continue;
            }
            ADD_FAILURE() << "the test left a changed handler for signal " << before.signal << " ("
                          << strsignal(before.signal) << ")"
                          << (before.signal == SIGALRM ? "; SDL_Quit leaves SIGALRM ignored, QuitSdl does not" : "");
            sigaction(before.signal, &before.action, nullptr);
        }
        if (!SameMask(SignalMask(), mask_)) {
            ADD_FAILURE() << "the test left the signal mask changed";
            pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
        }
    }

private:
    std::map<std::string, std::string> environment_;
    std::string cwd_;
    mode_t umask_ = 0;
    std::vector<Disposition> dispositions_;
    sigset_t mask_;
    std::string libraryPath_;
};

}  // namespace

void InstallProcessStateGuard() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateGuard);
}

}  // namespace murlo_test
