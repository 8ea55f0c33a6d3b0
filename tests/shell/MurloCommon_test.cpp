/*
 * Checks that defaultEvent returns 99 for SDL_QUIT whatever next value it is given, and hands that
 * next value back unchanged for the seven other event types tried, -1 included.
 */
#include "shell/MurloCommon.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(DefaultEvent, OnlyAWindowCloseQuits) {
    const Uint8 others[] = {SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION,
                            SDL_ACTIVEEVENT, SDL_VIDEOEXPOSE, SDL_USEREVENT};
    const int nexts[] = {1, 2, 3, 99, -1};
    for (int next : nexts) {
        SDL_Event event;
        event.type = SDL_QUIT;
        EXPECT_EQ(MURLO_COMMON::defaultEvent(&event, next), 99);
        for (Uint8 type : others) {
            event.type = type;
            EXPECT_EQ(MURLO_COMMON::defaultEvent(&event, next), next) << int(type);
        }
    }
}

}  // namespace
