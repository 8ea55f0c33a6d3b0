// The scene loop: one turn at a time, it runs the current scene's Action,
// changes scenes when the returned id differs, carries the run state between
// the scenes and writes the save file on every entry into the title.
//
// The loop is a template over the three scene types so that tests can give it
// scenes of their own. A scene type provides exactly these operations (the
// screen size passed is always 800 x 600):
//
//   Title:    int  Init(int w, int h, bool continueAvailable, bool spUnlocked)  0 or -1
//             int  Action(int current)   1 stay, 2 start a game, 99 quit
//             bool getUseContinue()      read when Action returned 2
//             bool getUseSpMode()        read when Action returned 2
//             void Finalize()            no effect when not initialised
//   GameMain: int  Init(int w, int h, int floor, bool spMode, int total, int kills)
//             int  Action(int current)   2 stay, 1 title, 3 ending, 99 quit, -1 fatal
//             int  GetFloor()            the floor being played, read every play turn
//             void getKillData(int* total, int* kills)   read when play is left
//             void Finalize()
//   Endrole:  int  Init(int w, int h, int total, int kills)
//             int  Action(int current)   3 stay, 1 title, 99 quit
//             void Finalize()
//
// Every Action polls its own SDL events (unhandled ones go through
// MURLO_COMMON::defaultEvent), draws and swaps. The loop never polls events
// except to discard them after a scene change.
#pragma once

#include <cstdio>

#include "shell/MurloCommon.h"
#include "shell/RunState.h"
#include "shell/SaveData.h"
#include "shell/SceneIds.h"

// What the loop asks of the machine around it. SdlSceneHost does it with
// SDL and OpenGL; tests record the calls instead.
class SceneLoopHost {
public:
    virtual ~SceneLoopHost() = default;
    // On every entry into the title, before any scene is finalised.
    virtual void WriteSave(const SaveData& save) = 0;
    virtual void ShowCursor(bool show) = 0;
    // Drops every pending event but a quit request: what arrived while a
    // scene loaded is lost, and a quit request (a window close) stays
    // pending for the next turn's scene.
    virtual void DiscardEvents() = 0;
    // Once a turn, after any scene change: pending OpenGL and SDL errors.
    virtual void ReportErrors() = 0;
    // After every turn that does not end the program.
    virtual void PaceTurn() = 0;
};

template <class TitleScene, class PlayScene, class EndingScene>
class SceneLoop {
public:
    SceneLoop(TitleScene& title, PlayScene& play, EndingScene& ending, SceneLoopHost& host,
              const RunState& state)
        : title_(title), play_(play), ending_(ending), host_(host), state_(state) {}

    // One turn. True while the program goes on; false when it must end, with
    // *exitStatus 0 (quit) or 1 (fatal error, or a scene failed to start).
    // The title and play scenes are finalised before it returns false.
    bool Turn(int* exitStatus) {
        int next = current_;
        switch (current_) {
            case SCENE_START:
                next = SCENE_TITLE;
                break;
            case SCENE_TITLE:
                next = title_.Action(SCENE_TITLE);
                if (next == SCENE_PLAY) {
                    if (!title_.getUseContinue()) {
                        state_.floor = 1;
                        state_.total = 0;
                        state_.kills = 0;
                    }
                    state_.spMode = title_.getUseSpMode();
                    host_.ShowCursor(false);
                }
                break;
            case SCENE_PLAY:
                next = play_.Action(SCENE_PLAY);
                state_.floor = ResumeFloor(play_.GetFloor());
                state_.continueAvailable = state_.floor > 1;
                if (next != SCENE_PLAY) play_.getKillData(&state_.total, &state_.kills);
                break;
            case SCENE_ENDING:
                next = ending_.Action(SCENE_ENDING);
                break;
            default:
                break;
        }
        if (next != current_) {
            next = ChangeScene(next);
            current_ = next;
        }
        host_.ReportErrors();
        if (current_ == MURLO_COMMON::GLOBAL_ERROR || current_ == SCENE_QUIT) {
            title_.Finalize();
            play_.Finalize();
            *exitStatus = current_ == SCENE_QUIT ? 0 : 1;
            return false;
        }
        return true;
    }

    // Turns until a scene asks to quit; returns the exit status.
    int Run() {
        int status = 0;
        while (Turn(&status)) host_.PaceTurn();
        return status;
    }

    const RunState& state() const { return state_; }
    int current() const { return current_; }

private:
    // Leaves the current scene for `next`; returns the id to run, which is a
    // fatal error when the new scene could not start: a game that cannot
    // start its scene has failed, and says so in its exit status.
    int ChangeScene(int next) {
        switch (next) {
            case SCENE_TITLE:
                host_.WriteSave(SaveFromRunState(state_));
                host_.ShowCursor(true);
                play_.Finalize();
                ending_.Finalize();
                if (title_.Init(SCREEN_WIDTH, SCREEN_HEIGHT, state_.continueAvailable,
                                state_.spUnlocked) == MURLO_COMMON::GLOBAL_ERROR) {
                    std::printf("title initialize error \n");
                    next = MURLO_COMMON::GLOBAL_ERROR;
                }
                host_.DiscardEvents();
                break;
            case SCENE_PLAY:
                title_.Finalize();
                if (play_.Init(SCREEN_WIDTH, SCREEN_HEIGHT, state_.floor, state_.spMode,
                               state_.total, state_.kills) == MURLO_COMMON::GLOBAL_ERROR) {
                    std::printf("game initialize error \n");
                    next = MURLO_COMMON::GLOBAL_ERROR;
                }
                host_.DiscardEvents();
                break;
            case SCENE_ENDING:
                play_.Finalize();
                state_.continueAvailable = false;
                state_.spUnlocked = UnlockSpecialMode(state_.spUnlocked, state_.total, state_.kills);
                if (ending_.Init(SCREEN_WIDTH, SCREEN_HEIGHT, state_.total, state_.kills) ==
                    MURLO_COMMON::GLOBAL_ERROR) {
                    std::printf("endrole initialize error \n");
                    next = MURLO_COMMON::GLOBAL_ERROR;
                }
                // The run is over: the next game starts afresh.
                state_.floor = 1;
                state_.total = 0;
                state_.kills = 0;
                host_.DiscardEvents();
                break;
            default:
                // Quit and fatal error: the turn ends the program.
                break;
        }
        return next;
    }

    TitleScene& title_;
    PlayScene& play_;
    EndingScene& ending_;
    SceneLoopHost& host_;
    RunState state_;
    int current_ = SCENE_START;
};
