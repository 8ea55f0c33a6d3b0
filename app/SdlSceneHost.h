// The scene loop's host in the running game: the save file in the working
// directory, SDL's cursor and event queue, OpenGL and SDL error reports on
// standard error, and the pacing of the turns (shell/FramePacing.h), with
// vertical synchronisation or without.
#pragma once

#include <cstdint>

#include "app/SceneLoop.h"

class SdlSceneHost : public SceneLoopHost {
public:
    // Takes the first tick the pacing measures from, so build it just before
    // the loop runs.
    SdlSceneHost();

    // From now on WriteSave leaves the save file alone: it could not be
    // read, and may hold a run the player wants back.
    void KeepSave() { keepSave_ = true; }
    bool SaveKept() const { return keepSave_; }

    void WriteSave(const SaveData& save) override;
    void ShowCursor(bool show) override;
    void DiscardEvents() override;
    void ReportErrors() override;
    void PaceTurn() override;

protected:
    // When the current turn is due to end, by SDL's millisecond ticks.
    uint32_t TurnDeadline() const { return deadline_; }

private:
    uint32_t deadline_;  // when the current turn is due to end
    bool keepSave_ = false;
};
