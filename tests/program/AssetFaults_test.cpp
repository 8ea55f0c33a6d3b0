// Every asset of the game directory missing, cut to half its size, or
// replaced by random bytes of the same size, one at a time: the program is
// driven through each scene in turn (title, a new game, the ending through
// the seam, the title again) and must end cleanly, without a crash or a hang:
// a scene that cannot start says why and the program ends with status 1;
// otherwise it runs through and quits with 0. Each run is one row of the
// table, printed and, with MURLO_FAULTS_REPORT set, appended to that file.
//
// CI runs a sample; MURLO_FAULTS=all (scripts/faults) runs the whole table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "SeamRun.h"
#include "assets/Manifest.h"
#include "scenes/PlayRules.h"
#include "shell/RunState.h"

namespace {

using namespace std::chrono_literals;
using murlo_assets::AssetEntry;
using seam_test::SeamRun;

enum class Fault { Missing, Half, Random };

const char* FaultName(Fault f) {
    switch (f) {
        case Fault::Missing: return "missing";
        case Fault::Half: return "half";
        case Fault::Random: return "random";
    }
    return "";
}

struct FaultCase {
    std::string path;
    Fault fault;
};

std::vector<FaultCase> FaultCases() {
    std::vector<AssetEntry> manifest = murlo_assets::FullManifest();
    std::vector<FaultCase> cases;
    const char* which = std::getenv("MURLO_FAULTS");
    if (which != nullptr && std::string(which) == "all") {
        for (Fault f : {Fault::Missing, Fault::Half, Fault::Random}) {
            for (const AssetEntry& e : manifest) cases.push_back({e.path, f});
        }
        return cases;
    }
    // One of each scene's ways to fail and to run on, over every kind of file.
    auto firstOf = [&](murlo_assets::AssetKind kind, const std::string& prefix) {
        for (const AssetEntry& e : manifest) {
            if (e.kind == kind && e.path.rfind(prefix, 0) == 0) return e.path;
        }
        return std::string();
    };
    using K = murlo_assets::AssetKind;
    const FaultCase sample[] = {
        {"img/MURLO-title.png", Fault::Missing},
        {"sounds/Murlo_title.mp3", Fault::Missing},
        {"SE/sp-bullet-get.wav", Fault::Random},
        {"img/MURLO-title-light.png", Fault::Half},
        {"img/staff/5.png", Fault::Missing},
        {"img/fonts/push-F.png", Fault::Missing},
        {"img/fonts/genocide/3.png", Fault::Random},
        {"sounds/quiet_snow_field.mp3", Fault::Half},
        {"img/Sight.png", Fault::Missing},
        {"SE/enemy/boss1-voice2.mp3", Fault::Missing},
        {"img/walls/lime.png", Fault::Random},
        {firstOf(K::Mqo, "model/"), Fault::Half},
        {firstOf(K::Wav, "SE/"), Fault::Missing},
        {firstOf(K::Mp3, "sounds/MOT"), Fault::Random},
    };
    for (const FaultCase& c : sample) {
        bool listed = std::any_of(manifest.begin(), manifest.end(), [&](const AssetEntry& e) { return e.path == c.path; });
        if (listed) cases.push_back(c);
    }
    return cases;
}

// What the scenes' rules say of a missing file of the title or the ending:
// the scene whose start fails ("" when the game runs on) and a line it
// prints. The play scene's files are recorded, not predicted here.
struct Expected {
    bool known = false;
    std::string failingScene;
    std::string message;
};

Expected ExpectedWhenMissing(const std::string& path) {
    const std::pair<const char*, const char*> title[] = {
        {"img/MURLO-title.png", "Gamemain:Sight surface Load error"},
        {"img/MURLO-title-light.png", "Title:title light surface Load error"},
        {"img/fonts/new-game.png", "Title:title text img 1 Load error"},
        {"img/fonts/continue.png", "Title:title text img 2 Load error"},
        {"img/bullet_sp.png", "Title:title SpBullet load error"},
        {"SE/sp-bullet-get.wav", "Gamemain:SE Reload load error"},
        {"sounds/Murlo_title.mp3", "Gamemain:BGM Load Error:"},
    };
    for (const auto& t : title) {
        if (path == t.first) return {true, "title", t.second};
    }
    if (path.rfind("img/staff/", 0) == 0) return {true, "", "Endrole:Number surface Load error " + path};
    if (path.rfind("img/fonts/genocide/", 0) == 0 || path == "img/fonts/push-F.png") {
        return {true, "ending", "Endrole:Number surface Load error " + path};
    }
    if (path == "sounds/quiet_snow_field.mp3") return {true, "ending", "Gamemain:BGM Load Error:"};
    return {};
}

// The floor on which play first opens `path` when it is not loaded by the
// play scene's set-up: a floor change's track or wall set, or a boss floor's
// lines, word images and music. 0 for the set-up's own files.
struct Deep {
    int floor = 0;
    bool boss = false;
};

Deep FirstLoadedOn(const std::string& path) {
    for (int f = 2; f <= 30; ++f) {
        const char* track = FloorChangeMusic(f);
        if (track != nullptr && path == track && BossOfFloor(f).boss == 0) return {f, false};
        const BossFloor b = BossOfFloor(f);
        if (b.boss == 0) continue;
        if (path == b.music || (b.after != nullptr && path == b.after)) return {f, true};
        for (int line = 1; line <= b.lastClosingLine; ++line) {
            if (path == BossVoicePath(b.boss, line) || path == BossWordPath(b.boss, line)) return {f, true};
        }
    }
    // The wall sets that the first floors of the later music segments load.
    const std::pair<const char*, int> walls[] = {{"img/walls/clay", 6}, {"img/walls/door-two", 6}, {"img/walls/lime", 11},
                                                  {"img/walls/copper", 21}, {"img/walls/melpaims", 27}};
    for (const auto& w : walls) {
        if (path.rfind(w.first, 0) == 0) return {w.second, false};
    }
    return {};
}

void WriteFault(const std::string& from, const std::string& to, Fault fault) {
    std::string bytes = murlo_test::ReadFile(from);
    ASSERT_FALSE(bytes.empty()) << from;
    if (fault == Fault::Half) bytes.resize(bytes.size() / 2);
    if (fault == Fault::Random) {
        std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(from)));
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    }
    ASSERT_TRUE(murlo_test::WriteFile(to, bytes));
}

// Where the run stopped: the scene whose start failed, or "" when it went
// through every scene.
struct Outcome {
    std::string failedScene;
    std::string failedLine;  // the seam's log line of the failed start
    std::string hungAt;      // the step after which nothing more happened
    int status = -1;
};

class AssetFault : public testing::TestWithParam<FaultCase> {
protected:
    // Waits for the start of `scene` after log line `from`: true when it
    // started; false when it failed or never came (the outcome says which).
    bool Starts(SeamRun& run, const std::string& scene, size_t* from, Outcome* out) {
        size_t at = 0;
        std::string line = run.WaitLog(scene + " init ", 30s, *from, &at);
        if (line.empty()) {
            // A turn of play that failed on the way ended the program.
            std::string failed = run.WaitLog("play action -1", 0ms, *from);
            if (!failed.empty()) {
                out->failedScene = "play";
                out->failedLine = failed;
                return false;
            }
            out->hungAt = "waiting for the " + scene + " to start";
            return false;
        }
        *from = at + 1;
        if (line.find(" init 0") != std::string::npos) return true;
        out->failedScene = scene;
        out->failedLine = line;
        return false;
    }

    // Down the stairs from `saved` onto `deep.floor`, through the boss
    // sequence of a boss floor on the way and of `deep.floor` when it is one:
    // false when play ended on the way (a failure) or stopped turning.
    bool PlayDown(SeamRun& run, int saved, const Deep& deep, size_t* from, Outcome* out,
                  const std::function<bool(const char*, bool)>& stepped) {
        if (!stepped("guard", run.Command("guard")) || !stepped("tracks", run.Command("tracks 10"))) return false;
        for (int floor = saved + 1; floor <= deep.floor; ++floor) {
            if (!stepped("stairs", run.Command("stairs"))) return false;
            size_t at = *from;
            const std::string arrived = "floor " + std::to_string(floor);
            if (run.WaitLog(arrived, 30s, *from, &at).empty()) {
                if (!run.WaitLog("play action -1", 1s, *from).empty() || run.Ended()) {
                    out->failedScene = "play";
                    out->failedLine = run.WaitLog("play action", 1s, *from);
                    return false;
                }
                out->hungAt = "waiting for " + arrived;
                return false;
            }
            *from = at + 1;
            const BossFloor b = BossOfFloor(floor);
            if (b.boss == 0 || (floor == deep.floor && !deep.boss)) continue;
            if (!stepped("door", run.Command("door"))) return false;
            // The fight starts once the opening lines are said; then the boss dies
            // and its closing lines and the track after it follow.
            bool fight = !run.WaitLog(std::string("mp3 vbmp3_open ") + b.music, 30s, *from).empty();
            if (fight && !stepped("killboss", run.Command("killboss"))) return false;
            const std::string last = b.after != nullptr ? std::string("mp3 vbmp3_open ") + b.after : "play action 3";
            if (fight) run.WaitLog(last, 30s, *from, &at);
            std::string failed = run.WaitLog("play action -1", 500ms, *from);
            if (!failed.empty()) {
                out->failedScene = "play";
                out->failedLine = failed;
                return false;
            }
            if (run.Ended()) return false;
            *from = at + 1;
        }
        return true;
    }

    Outcome Drive(SeamRun& run, int saved, const Deep& deep) {
        Outcome out;
        size_t from = 0;
        auto stepped = [&](const char* step, bool ok) {
            if (!ok && out.hungAt.empty() && out.failedScene.empty()) {
                // A step that found the program gone: a turn of play failed, or it hung.
                std::string failed = run.WaitLog("play action -1", 0ms);
                if (!failed.empty()) {
                    out.failedScene = "play";
                    out.failedLine = failed;
                } else {
                    out.hungAt = step;
                }
            }
            return ok;
        };
        if (deep.floor > 0) {
            // Continue a run saved before that floor, and go down.
            if (Starts(run, "title", &from, &out) && stepped("title turning", !run.Mark().empty()) &&
                stepped("click on continue", run.Click(600, 550)) && Starts(run, "play", &from, &out) &&
                PlayDown(run, saved, deep, &from, &out, stepped) && stepped("Esc in play", run.Key("Escape")) &&
                Starts(run, "title", &from, &out) && stepped("title turning again", !run.Mark().empty())) {
                stepped("Esc on the title", run.Key("Escape"));
            }
            out.status = run.Wait(20s);
            if (out.status < 0 && out.hungAt.empty()) out.hungAt = "waiting for the end";
            return out;
        }
        if (Starts(run, "title", &from, &out) && stepped("title turning", !run.Mark().empty()) &&
            stepped("click on new game", run.Click(100, 550)) && Starts(run, "play", &from, &out)) {
            std::this_thread::sleep_for(500ms);
            if (stepped("play turning", !run.Mark().empty()) && stepped("ending the run", run.Command("ending 100 95")) &&
                Starts(run, "ending", &from, &out)) {
                std::this_thread::sleep_for(300ms);
                if (stepped("ending turning", !run.Mark().empty()) && stepped("Esc in the ending", run.Key("Escape")) &&
                    Starts(run, "title", &from, &out) && stepped("title turning again", !run.Mark().empty())) {
                    stepped("Esc on the title", run.Key("Escape"));
                }
            }
        }
        out.status = run.Wait(20s);
        if (out.status < 0 && out.hungAt.empty()) out.hungAt = "waiting for the end";
        return out;
    }
};

TEST_P(AssetFault, EndsCleanlyAndSaysWhy) {
    const FaultCase& c = GetParam();
    SeamRun run({c.path});
    if (c.fault != Fault::Missing) WriteFault(std::string(MURLO_GAME_DIR) + "/" + c.path, run.Dir() / c.path, c.fault);
    const Deep deep = FirstLoadedOn(c.path);
    // Saved on the floor before, or before the boss floor before it: a save
    // of a boss floor continues from the floor before it.
    const int saved = deep.floor > 0 ? ResumeFloor(deep.floor - 1) : 1;
    ASSERT_TRUE(murlo_test::WriteFile(run.SavePath(), seam_test::SaveRecord(saved, 0, 0, true)));
    // The recording player ends the lines quickly but opens any file: an
    // MP3 at fault needs the game's own.
    std::map<std::string, std::string> env;
    const bool mp3 = c.path.size() > 4 && c.path.substr(c.path.size() - 4) == ".mp3";
    if (!mp3) env["MURLO_SEAM_VBMP3"] = std::string(MURLO_TEST_LIB_DIR) + "/libvbmp3_recording.so";
    ASSERT_TRUE(run.Start(env));
    Outcome out = Drive(run, saved, deep);

    std::vector<std::string> messages = run.Messages();
    std::string joined;
    for (const std::string& m : messages) joined += (joined.empty() ? "" : " | ") + m;
    std::string row = c.path + "\t" + FaultName(c.fault) + "\t" +
                      (out.failedScene.empty() ? "runs through" : out.failedScene + " fails at turn " +
                                                                       out.failedLine.substr(0, out.failedLine.find(' '))) +
                      (deep.floor > 0 ? " (down to floor " + std::to_string(deep.floor) + ")" : "") +
                      "\t" + std::to_string(out.status) + "\t" + joined;
    std::printf("fault row: %s\n", row.c_str());
    if (const char* report = std::getenv("MURLO_FAULTS_REPORT")) std::ofstream(report, std::ios::app) << row << "\n";

    EXPECT_EQ(out.hungAt, "") << "no hang";
    EXPECT_TRUE(out.status == 0 || out.status == 1) << "status " << out.status << ": no crash\n" << run.Stderr();
    EXPECT_EQ(run.Stderr().find("Sanitizer"), std::string::npos) << run.Stderr();
    EXPECT_EQ(run.Stderr().find("runtime error"), std::string::npos) << run.Stderr();
    if (!out.failedScene.empty() && out.failedLine.find(" action -1") != std::string::npos) {
        // A fatal error in a turn: the scene said why, the program ends with 1.
        EXPECT_EQ(out.status, 1);
        EXPECT_FALSE(messages.empty()) << "a turn that fails says why";
    } else if (!out.failedScene.empty()) {
        EXPECT_EQ(out.status, 1) << "a scene that cannot start ends the program with 1";
        const std::string loopLine = (out.failedScene == "play" ? std::string("game") :
                                      out.failedScene == "ending" ? std::string("endrole") : out.failedScene) +
                                     " initialize error ";
        auto at = std::find(messages.begin(), messages.end(), loopLine);
        ASSERT_NE(at, messages.end()) << joined;
        EXPECT_NE(at, messages.begin()) << "the scene says why before the loop gives up: " << joined;
    } else if (out.hungAt.empty()) {
        EXPECT_EQ(out.status, 0);
    }

    Expected expected = ExpectedWhenMissing(c.path);
    bool predictable = expected.known && (c.fault == Fault::Missing ||
                                          (c.path.size() > 4 && c.path.substr(c.path.size() - 4) == ".png"));
    if (predictable) {
        // A PNG cut short or garbled fails as a missing one does.
        EXPECT_EQ(out.failedScene, expected.failingScene) << joined;
        EXPECT_NE(joined.find(expected.message), std::string::npos) << joined;
        if (c.path.substr(c.path.size() - 4) == ".png") {
            EXPECT_NE(joined.find("png load error:" + c.path), std::string::npos) << joined;
        }
    }
}

std::string CaseName(const testing::TestParamInfo<FaultCase>& info) {
    std::string name = info.param.path + "_" + FaultName(info.param.fault);
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Assets, AssetFault, testing::ValuesIn(FaultCases()), CaseName);

}  // namespace
