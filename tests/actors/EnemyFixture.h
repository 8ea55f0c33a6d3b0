// An enemy set on a window-free floor (the grids alone), for the tests of
// placement, contact, the frame update and the sound step. The set never runs
// Init: its models and aliases are beside the point there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnemyProbe.h"
#include "actors/Enemy.h"
#include "dungeon/FloorFixture.h"
#include "platform/Random.h"
#include "platform/SoundCommand.h"

class EnemyTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnemyProbe::Floor(set) = &t.floor;
        SetSoundCommandListener([this](const std::string& line, int) { lines.push_back(line); });
    }
    void TearDown() override {
        SetSoundCommandListener(nullptr);
        GameRandScript({});
    }

    // One room of rows x cols cells, walled round and open inside, started at (0, 0).
    void OpenGrid(int rows, int cols) {
        using namespace DungeonConst;
        std::vector<int> cells(static_cast<size_t>(rows) * cols, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int& v = cells[static_cast<size_t>(r) * cols + c];
                if (r == 0) v |= WALL_ROW_MINUS;
                if (r == rows - 1) v |= WALL_ROW_PLUS;
                if (c == 0) v |= WALL_COL_MINUS;
                if (c == cols - 1) v |= WALL_COL_PLUS;
            }
        t.floor.SetCustomMap(cells.data(), rows, cols, 0, 0);
    }
    // Every cell of the floor visible: seen from the middle of cell (0, 0).
    void SeeFrom(int row, int col) {
        float p[3];
        murlo_test::CellPoint(row, col, 0.0f, 0.0f, -0.6f, p);
        t.floor.SetDrawArea(p, 0.0f);
    }

    EnemyData* Add(float x, float z, float yaw, int type) {
        set.Add(x, z, yaw, type);
        return Enemies().back();
    }
    std::list<EnemyData*>& Enemies() { return EnemyProbe::Enemies(set); }
    std::list<Bullet*>& Bullets() { return EnemyProbe::Bullets(set); }

    murlo_test::TestFloor t;
    Enemy set;  // destroyed before the floor it points at
    std::vector<std::string> lines;
};
