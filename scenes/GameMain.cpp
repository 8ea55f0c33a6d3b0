#include "scenes/GameMain.h"

#include <algorithm>
#include <cstdio>

#include <GL/glu.h>
#include <SDL_opengl.h>

#include "actors/Bullet.h"
#include "actors/Enemy.h"
#include "dungeon/DungeonFloor.h"
#include "platform/PointerGrab.h"
#include "scenes/PlayHud.h"
#include "scenes/SceneImage.h"
#include "scenes/SceneMusic.h"
#include "shell/MurloCommon.h"
#include "shell/PlainDrawing.h"
#include "shell/PngImage.h"
#include "shell/SceneIds.h"
#include "shell/SoundEffects.h"
#include "shell/VBMP3Wrap.h"

using namespace gamemain_const;

bool GameMain::flashDamage = false;

namespace {

InputEvent Translate(SDL_Event& e) {
    InputEvent in;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            in.kind = e.type == SDL_KEYDOWN ? INPUT_KEY_DOWN : INPUT_KEY_UP;
            in.code = e.key.keysym.sym;
            break;
        case SDL_MOUSEMOTION:
            in.kind = INPUT_MOTION;
            in.x = e.motion.x;
            in.y = e.motion.y;
            in.xrel = e.motion.xrel;
            in.yrel = e.motion.yrel;
            break;
        case SDL_MOUSEBUTTONDOWN:
            in.kind = INPUT_BUTTON_DOWN;
            in.code = e.button.button;
            break;
        default:
            in.kind = MURLO_COMMON::defaultEvent(&e, SCENE_PLAY) == SCENE_QUIT ? INPUT_QUIT : INPUT_OTHER;
            break;
    }
    return in;
}

void FreeFont(std::vector<SDL_Surface*>* font) {
    for (SDL_Surface*& glyph : *font) FreeSceneImage(&glyph);
    font->clear();
}

// Loads 0..9 and the two signs of a font. A missing digit is reported and
// left null (the layout gives it the declared width); a missing sign fails.
bool LoadFont(const std::string& prefix, const char* sign1, const char* sign2, const char* failure,
              std::vector<SDL_Surface*>* font) {
    for (int i = 0; i < FONT_GLYPHS; i++) {
        const std::string path = prefix + (i < 10 ? std::to_string(i) : i == 10 ? sign1 : sign2) + ".png";
        SDL_Surface* glyph = nullptr;
        if (!LoadSceneImage(path.c_str(), &glyph)) {
            std::printf("%s%s\n", failure, path.c_str());
            if (i >= 10) return false;
        }
        font->push_back(glyph);
    }
    return true;
}

// The empty-slot icon shows at most a third opaque.
void DimIcon(SDL_Surface* icon) {
    if (SDL_MUSTLOCK(icon)) SDL_LockSurface(icon);
    for (int y = 0; y < icon->h; y++) {
        Uint8* row = static_cast<Uint8*>(icon->pixels) + y * icon->pitch;
        for (int x = 0; x < icon->w; x++) row[x * 4 + 3] &= 0x55;
    }
    if (SDL_MUSTLOCK(icon)) SDL_UnlockSurface(icon);
}

void PlaySoundRequest(const SoundRequest& r) {
    if (r.stopOnly) {
        SoundEffects::Stop(kPlaySounds[r.sound].alias);
    } else {
        SoundEffects::Restart(kPlaySounds[r.sound].alias);
    }
}

void WarpToCentre(int w, int h) {
    SDL_WarpMouse(static_cast<Uint16>(static_cast<unsigned>(w) / 2), static_cast<Uint16>(static_cast<unsigned>(h) / 2));
}

// Takes in every report the X server has sent so far, then drops the
// motions among them: they tell of the free pointer's old place, of a flick
// made before it came back and of the warp back to the centre, none of them
// a look. Keys and buttons stay queued for the next turn.
void DropPointerReports() {
    SDL_PumpEvents();
    SDL_Event motions[16];
    while (SDL_PeepEvents(motions, 16, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
    }
}

// The warp comes before the cursor is hidden and the pointer grabbed: SDL
// reads a hidden, grabbed pointer as relative motion, and then only reports
// a warp without moving the pointer. SDL measures that motion from the
// place it last knew, so it must know the centre first: the warp's reports
// are taken in (SDL's warp waits for the X server) before the hiding.
void ChangePointer(PointerChange change, int w, int h) {
    switch (change) {
        case POINTER_HOLD:
            WarpToCentre(w, h);
            DropPointerReports();
            SDL_ShowCursor(SDL_DISABLE);
            break;
        case POINTER_FREE:
            SDL_ShowCursor(SDL_ENABLE);
            break;
        case POINTER_HIDE:
            SDL_ShowCursor(SDL_DISABLE);
            break;
        case POINTER_KEEP:
            break;
    }
}

}  // namespace

GameMain::GameMain()
    : initialized(0),
      enemy(nullptr),
      music(nullptr),
      roundIcons{nullptr, nullptr, nullptr},
      sight(nullptr),
      gauge(nullptr),
      bossText(nullptr),
      pauseImg(nullptr),
      templateBullet(nullptr),
      dungeon(nullptr),
      hudKeyValid(false), bossTextSerial(0), overlayShown(false), paint{0, 0, 0, 0}, composedPaint(0) {}

GameMain::~GameMain() {}

int GameMain::Init(int w, int h, int floor, bool spMode, int total, int kills) {
    state.spMode = spMode;
    state.total = total;
    state.kills = kills;
    return Init(w, h, floor);
}

int GameMain::Init(int w, int h, int requested) {
    if (initialized) Finalize();
    // Everything Finalize may release starts out absent, so a failure part
    // way leaves exactly what was made.
    enemy = nullptr;
    music = nullptr;
    dungeon = nullptr;
    templateBullet = nullptr;
    for (SDL_Surface*& icon : roundIcons) icon = nullptr;
    sight = gauge = bossText = pauseImg = nullptr;
    initialized = 1;

    PlayState fresh;
    fresh.spMode = state.spMode;
    fresh.total = state.total;
    fresh.kills = state.kills;
    fresh.screenW = w;
    fresh.screenH = h;
    fresh.ammo = fresh.capacity;
    fresh.stock = fresh.spMode ? fresh.stockMax : 0;
    state = fresh;
    const int floor = ValidFloor(requested);
    state.floor = floor;

    if (CreateStatDisp() != 0) return MURLO_COMMON::GLOBAL_ERROR;
    // Both textures start transparent; later turns refresh only what changes.
    hud.Upload();
    overlay.Upload();
    hudRows.assign(static_cast<size_t>(h), 0);
    hudKeyValid = false;
    displayed = state;
    overlayShown = false;
    for (int& c : paint) c = 0;
    composedPaint = 0;

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.005f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glCullFace(GL_BACK);
    const GLfloat fogColour[4] = {0.4f, 0.4f, 0.4f, 0.4f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogi(GL_FOG_START, -10);
    glFogi(GL_FOG_END, 10);
    glFogfv(GL_FOG_COLOR, fogColour);
    glDisable(GL_FOG);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(w) / static_cast<double>(h), 0.1, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Lighting();
    gluLookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);

    WarpToCentre(w, h);

    templateBullet = new Bullet;
    float origin[3] = {0, 0, 0};
    if (templateBullet->Init(0, origin, 0, 0, 0) != 0) {
        std::printf("Gamemain:Bullet init error\n");
        return MURLO_COMMON::GLOBAL_ERROR;
    }
    state.timer = 0;

    dungeon = new DungeonFloor;
    if (dungeon->Init(static_cast<float>(w) * 60.0f / static_cast<float>(h)) != 0) {
        std::printf("Gamemain:dungeon init error\n");
        return MURLO_COMMON::GLOBAL_ERROR;
    }

    enemy = new Enemy;
    if (enemy->Init(dungeon) != 0) {
        std::printf("Gamemain:enemy init error\n");
        return MURLO_COMMON::GLOBAL_ERROR;
    }

    for (const PlaySoundFile& sound : kPlaySounds) {
        if (SoundEffects::Open(sound.path, sound.alias) != 0) {
            std::printf("Gamemain:SE Reload load error\n");
            return MURLO_COMMON::GLOBAL_ERROR;
        }
    }

    const int options[4] = {30, 5, 5, 0};
    if (!BindScenePlayer(&music, options)) return MURLO_COMMON::GLOBAL_ERROR;
    const int segment = SegmentFloor(floor);
    VBMP3_INFORMATION record;
    if ((VBMP3Wrap::vbmp3_open(SegmentMusic(floor), &record) & 0xFF) == 0) {
        // The scene plays on without music until a later track opens.
        std::printf("Gamemain:BGM Load Error:%d\n", VBMP3Wrap::vbmp3_getLastErrorNo());
    }

    // A visit always starts on the first floor of its segment, a generated one.
    float start[3] = {0, 0, 0};
    dungeon->SetMap(start, segment);
    state.total = AddToRunCount(state.total, enemy->Add(segment + ENEMY_NUMBER, segment));
    for (int i = 0; i < 3; i++) state.pos[i] = start[i];

    state.floor = floor;
    WarpToCentre(w, h);
    return 0;
}

int GameMain::CreateStatDisp() {
    // The display's pieces are small and scattered: small blocks leave out
    // more of the transparent texels around them.
    if (hud.Init(state.screenW, state.screenH, 16) != 0) return MURLO_COMMON::GLOBAL_ERROR;
    if (overlay.Init(PAINT_TEXELS_W, PAINT_TEXELS_H) != 0) return MURLO_COMMON::GLOBAL_ERROR;

    const char* icons[3] = {"img/bullet.png", "img/bullet_sp.png", "img/bullet_shadow.png"};
    for (int i = 0; i < 3; i++) {
        if (!LoadSceneImage(icons[i], &roundIcons[i])) {
            std::printf("Gamemain:Error\n");
            return MURLO_COMMON::GLOBAL_ERROR;
        }
    }
    DimIcon(roundIcons[2]);

    if (!LoadFont("img/fonts/floor/", "B", "F", "Gamemain:Number surface Load error ", &floorFont)) {
        return MURLO_COMMON::GLOBAL_ERROR;
    }
    if (!LoadFont("img/fonts/spbulletnum/", "times", "bullet", "Gamemain:SpBulletNum surface Load error ",
                  &stockFont)) {
        return MURLO_COMMON::GLOBAL_ERROR;
    }
    if (!LoadSceneImage("img/fonts/pause.png", &pauseImg)) {
        std::printf("Gamemain:Pause surface Load error img/fonts/pause.png\n");
        return MURLO_COMMON::GLOBAL_ERROR;
    }
    if (!LoadSceneImage("img/life-gauge.png", &gauge)) {
        std::printf("Gamemain:Gauge surface Load error\n");
        return MURLO_COMMON::GLOBAL_ERROR;
    }
    if (!LoadSceneImage("img/Sight.png", &sight)) {
        std::printf("Gamemain:Sight surface Load error\n");
        return MURLO_COMMON::GLOBAL_ERROR;
    }
    bossText = nullptr;
    return 0;
}

void GameMain::Lighting() {
    const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const GLfloat diffuse[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat specular[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    const GLfloat position[4] = {0.0f, 0.0f, -0.05f, 1.0f};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glEnable(GL_LIGHT1);
}

void GameMain::Finalize() {
    if (!initialized) return;
    // Leaving play, for any scene or for good, lets the pointer go.
    UpdatePointerGrab(false);
    hud.Finalize();
    overlay.Finalize();
    plainOverlay.Finalize();
    plainHud.Finalize();
    ForgetViews();
    for (SDL_Surface*& icon : roundIcons) FreeSceneImage(&icon);
    FreeFont(&floorFont);
    FreeFont(&stockFont);
    FreeSceneImage(&pauseImg);
    FreeSceneImage(&gauge);
    FreeSceneImage(&sight);
    FreeSceneImage(&bossText);
    // Every sound of the process, the enemy set's included.
    SoundEffects::StopAll();
    SoundEffects::CloseAll();
    StopSceneMusic(&music);
    if (enemy != nullptr) {
        enemy->Finalize();
        delete enemy;
        enemy = nullptr;
    }
    if (dungeon != nullptr) {
        dungeon->Finalize();
        delete dungeon;
        dungeon = nullptr;
    }
    for (Bullet* shot : shots) {
        shot->Finalize();
        delete shot;
    }
    shots.clear();
    // Last: the bullets' shared models go when no bullet of the scene is left.
    if (templateBullet != nullptr) {
        templateBullet->Finalize();
        delete templateBullet;
        templateBullet = nullptr;
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    initialized = 0;
}

void GameMain::getKillData(int* total, int* kills) {
    *total = state.total;
    *kills = state.kills;
}

PlayInput GameMain::ReadInput() {
    PlayInput input;
    SDL_Event event;
    bool ended = false;
    while (SDL_PollEvent(&event)) {
        const InputEvent e = Translate(event);
        // After an Esc the rest of the turn is read only for a quit request,
        // which wins over it wherever the layer below queued it (SDL 2 queues
        // a signal's quit after the X input of the same pump). Nothing else
        // is lost: the title discards what is left when it starts.
        if (ended && e.kind != INPUT_QUIT) continue;
        input.events.push_back(e);
        if (e.kind == INPUT_QUIT) break;
        ended = InputEnds(e);
    }
    return input;
}

int GameMain::Action(int current) { return Action(current, ReadInput()); }

void GameMain::Apply(PlayEffects& fx) {
    for (const PlayerShot& s : fx.shots) {
        Bullet* shot = new Bullet;
        float origin[3] = {s.origin[0], s.origin[1], s.origin[2]};
        shot->Init(0, origin, s.yaw, s.pitch, s.damage);
        shots.push_back(shot);
    }
    for (const SoundRequest& r : fx.sounds) PlaySoundRequest(r);
    if (fx.warp) WarpToCentre(state.screenW, state.screenH);
    fx = PlayEffects();
}

int GameMain::Action(int current, const PlayInput& input) {
    PlayEffects fx;
    // 1. Events.
    int next = ApplyInput(state, input, current, &fx);
    Apply(fx);
    if (next == SCENE_TITLE) {
        SoundEffects::StopAll();
        SoundEffects::CloseAll();
        VBMP3Wrap::vbmp3_stop();
        state.kills = AddToRunCount(state.kills, enemy->Clear());
        return SCENE_TITLE;
    }

    // 2. Knock-back, 3. walking.
    KnockBack(state, *dungeon);
    Walk(state, *dungeon);

    float p[3] = {state.pos[0], 0, state.pos[2]};
    if (state.flags != FLAG_DEAD) {
        // 4. Doors.
        DoorStep(state, dungeon->ThroughDoor(p), enemy->StateBoss(), p, &fx);
        Apply(fx);
        // 5. Stairs.
        const StairsAction stairs = StairsStep(state, dungeon->DownFloor(p) != 0, &fx);
        Apply(fx);
        if (stairs == STAIRS_FADE) {
            Paint(StairsFadeAlpha(state.timer), 0, 0, 0);
        } else if (stairs == STAIRS_CHANGE) {
            if (FloorChange() != 0) return MURLO_COMMON::GLOBAL_ERROR;
        }
    }

    // 6. Visible cells; contact, items, enemies, shots.
    float eyeGround[3] = {state.pos[0], 0, state.pos[2]};
    dungeon->SetDrawArea(eyeGround, state.yaw);
    int damage = 0;
    if ((state.flags & FLAG_STAIRS) == 0 && !state.paused && !state.frozen) {
        MURLO_COMMON::_Collision target = BodyQuery(state);
        target.shape.cylinder.length = 0.6f;
        MURLO_COMMON::_Item item = {};
        float push[3] = {0, 0, 0};
        damage = CountContact(state, enemy->ImpacttoPlayer(&target, &item, push), push);
        TakeItem(state, item, &fx);
        Apply(fx);
        float eye[3] = {state.pos[0] + Looking[0], state.pos[1] + Looking[1], state.pos[2] + Looking[2]};
        enemy->Action(eye);
        MoveShots();
    }

    // 7. Boss introduction, 8. boss defeat.
    if (BossIntroduction() != 0) return MURLO_COMMON::GLOBAL_ERROR;
    if (BossDefeat(&next) != 0) return MURLO_COMMON::GLOBAL_ERROR;

    // 9. The head-up display, composed before the life step: it lags a turn.
    // A display that would come out as last turn's is left as it is, in the
    // work surface and in the texture.
    displayed = state;
    const HudKey key = CurrentHudKey();
    if (!hudKeyValid || !(key == hudKey)) {
        ClearHudRows();
        ComposeHud(state, hud.getSurface());
        hudKey = key;
        hudKeyValid = true;
    } else {
        hudRuns.clear();
    }
    if (state.floorDisp > 0) state.floorDisp -= 1;

    // 10. Life.
    ApplyLifePaint(LifeStep(state, damage, &flashDamage, &fx));
    Apply(fx);

    // 11. Upload, countdown, music loop, drawing, the items' turn, result.
    UploadHud();
    EndCountdown(state, &fx);
    Apply(fx);
    const bool deathSilence = state.flags == FLAG_DEAD && state.timer <= 80;
    if (!deathSilence && state.bgmHold == 0 && MusicIdle()) VBMP3Wrap::vbmp3_play();
    Draw();
    enemy->TurnItems();
    // The end of the death fade wins over the ending; a quit request of this
    // turn wins over both.
    if (state.life < 0 && next != SCENE_QUIT) next = SCENE_TITLE;
    if (next != SCENE_PLAY) state.kills = AddToRunCount(state.kills, enemy->Clear());
    // The mouse looks around whenever the filter lets it through; otherwise
    // the pointer is the player's, shown and let go.
    const bool looking = next == SCENE_PLAY && !InputFiltered(state, state.paused != 0);
    ChangePointer(PointerStep(state, next == SCENE_PLAY, looking), state.screenW, state.screenH);
    UpdatePointerGrab(looking);
    return next;
}

void GameMain::MoveShots() {
    for (auto it = shots.begin(); it != shots.end();) {
        Bullet* b = *it;
        b->Move();
        if (b->isHited() == 0) {
            MURLO_COMMON::_Collision q = {};
            b->getCollision(&q);
            enemy->ImpactfromPlayer(b);
            float wall[3] = {0, 0, 0};
            if (b->isHited() == 0 && dungeon->Collision(&q, wall) != 0) {
                b->SetPos(wall);
                b->HitWall();
            }
        }
        if (b->isDelete()) {
            delete b;
            it = shots.erase(it);
        } else {
            ++it;
        }
    }
}

int GameMain::FloorChange() {
    ForgetViews();  // the next floor has other lists and textures
    state.floor += 1;
    float start[3] = {0, 0, 0};
    dungeon->SetMap(start, state.floor);
    state.kills = AddToRunCount(state.kills, enemy->Clear());
    state.total = AddToRunCount(state.total, enemy->Add(state.floor + ENEMY_NUMBER, state.floor));
    ArriveOnFloor(state, start);
    Paint(0, 0, 0, 0);
    if (const char* track = FloorChangeMusic(state.floor)) {
        VBMP3Wrap::vbmp3_stop();
        if (!ChangeTrack(track)) return MURLO_COMMON::GLOBAL_ERROR;
    }
    if (enemy->StateBoss() == 1) {
        // The boss floor is silent until its introduction ends.
        VBMP3Wrap::vbmp3_stop();
        VBMP3Wrap::vbmp3_close();
        state.bgmHold = 1;
        state.voiceCounter = 0;
    }
    return 0;
}

bool GameMain::MusicIdle() {
    int scratch = 0;
    return VBMP3Wrap::vbmp3_getState(&scratch) == 0;
}

bool GameMain::ChangeTrack(const char* path) {
    VBMP3Wrap::vbmp3_close();
    VBMP3_INFORMATION record;
    if ((VBMP3Wrap::vbmp3_open(path, &record) & 0xFF) == 0) {
        std::printf("Gamemain:BGM Load Error:%d\n", VBMP3Wrap::vbmp3_getLastErrorNo());
        return false;
    }
    VBMP3Wrap::vbmp3_play();
    return true;
}

bool GameMain::ShowBossLine(int boss, int line) {
    FreeSceneImage(&bossText);
    bossTextSerial++;
    if (!LoadSceneImage(BossWordPath(boss, line).c_str(), &bossText)) {
        std::printf("Gamemain:Text surface Load error\n");
        return false;
    }
    return true;
}

int GameMain::BossIntroduction() {
    if (enemy->StateBoss() != 1 || state.eventLock == 0) return 0;
    const BossFloor boss = BossOfFloor(state.floor);
    if (boss.boss == 0) return 0;
    if (state.talkDelay != 0) {
        state.talkDelay -= 1;
        return 0;
    }
    if (!MusicIdle()) return 0;
    state.voiceCounter += 1;
    const int n = state.voiceCounter;
    if (n <= boss.openingLines) {
        if (!ShowBossLine(boss.boss, n)) return MURLO_COMMON::GLOBAL_ERROR;
        if (!ChangeTrack(BossVoicePath(boss.boss, n).c_str())) return MURLO_COMMON::GLOBAL_ERROR;
        return 0;
    }
    // The fight begins; the music loop repeats the boss's music from now on.
    state.bgmHold = 0;
    state.eventLock = 0;
    state.frozen = 0;
    FreeSceneImage(&bossText);
    return ChangeTrack(boss.music) ? 0 : MURLO_COMMON::GLOBAL_ERROR;
}

int GameMain::BossDefeat(int* next) {
    const int bossState = enemy->StateBoss();
    if (bossState <= 1 || state.bossDoorLocked == 0) return 0;
    const BossFloor boss = BossOfFloor(state.floor);
    if (boss.boss == 0) return 0;
    if (state.bgmHold == 0) {
        // The collapse: the boss's music at half volume, stopped once it is gone.
        VBMP3Wrap::vbmp3_setSoftVolume(50, 50);
        if (bossState == 3) {
            VBMP3Wrap::vbmp3_setSoftVolume(0, 0);
            state.bgmHold = 1;
            VBMP3Wrap::vbmp3_stop();
        }
        if (state.floor == 30) {
            if (state.eventLock == 0) {
                // A dead player's fade keeps the countdown: it runs once, to its end.
                if (state.flags != FLAG_DEAD) state.timer = WHITE_FLASH_TIME;
                state.eventLock = 1;
                state.forward = state.strafe = 0;
            }
            const int alpha = WhiteFlashAlpha(state.timer);
            if (alpha < 0) {
                Paint(0, 0, 0, 0);
            } else {
                Paint(alpha, 255, 255, 255);
            }
        }
        return 0;
    }

    // The closing lines, then the unlocking or the final fade.
    state.eventLock = 1;
    state.frozen = 1;
    state.forward = state.strafe = 0;
    if (!MusicIdle()) return 0;
    const int n = state.voiceCounter;
    if (n <= boss.lastClosingLine) {
        state.voiceCounter += 1;
        if (!ShowBossLine(boss.boss, n)) return MURLO_COMMON::GLOBAL_ERROR;
        VBMP3Wrap::vbmp3_close();
        VBMP3_INFORMATION record;
        if ((VBMP3Wrap::vbmp3_open(BossVoicePath(boss.boss, n).c_str(), &record) & 0xFF) == 0) {
            std::printf("Gamemain:BGM Load Error:%d\n", VBMP3Wrap::vbmp3_getLastErrorNo());
            return MURLO_COMMON::GLOBAL_ERROR;
        }
        VBMP3Wrap::vbmp3_setSoftVolume(100, 100);
        VBMP3Wrap::vbmp3_play();
        return 0;
    }
    if (boss.after != nullptr) {
        VBMP3Wrap::vbmp3_setSoftVolume(0, 0);
        SoundEffects::Restart(kPlaySounds[SOUND_DOOR_UNLOCK].alias);
        state.bossDoorLocked = 0;
        state.eventLock = 0;
        state.frozen = 0;
        FreeSceneImage(&bossText);
        state.bgmHold = 0;
        VBMP3Wrap::vbmp3_close();
        VBMP3_INFORMATION record;
        if ((VBMP3Wrap::vbmp3_open(boss.after, &record) & 0xFF) == 0) {
            std::printf("Gamemain:BGM Load Error:%d\n", VBMP3Wrap::vbmp3_getLastErrorNo());
            return MURLO_COMMON::GLOBAL_ERROR;
        }
        VBMP3Wrap::vbmp3_setSoftVolume(100, 100);
        VBMP3Wrap::vbmp3_play();
        return 0;
    }
    // The last floor: the final fade, then the ending.
    if (state.timer == 0) state.timer = FINAL_FADE_TIME;
    // A quit request of this turn wins over the ending.
    if (state.timer == 1 && *next == SCENE_PLAY) *next = SCENE_ENDING;
    Paint(FinalFadeAlpha(state.timer), 0, 0, 0);
    return 0;
}

int GameMain::GlyphWidth(const std::vector<SDL_Surface*>& font, int glyph) const {
    return font[glyph] != nullptr ? font[glyph]->w : NUM_XSIZE;
}

void GameMain::ClearHudRows() {
    // Only rows that hold something, this turn or the last, are cleared and
    // uploaded: the rest of the display is transparent in the surface and in
    // the texture alike, and clearing or sending it again would change nothing.
    const int w = state.screenW, h = state.screenH;
    std::vector<char> rows(static_cast<size_t>(h), 0);
    auto mark = [&](int y, int height) {
        for (int r = std::max(0, y); r < std::min(h, y + height); r++) rows[r] = 1;
    };
    SDL_Surface* centre = state.paused ? pauseImg : sight;
    mark((h - centre->h) / 2, centre->h);
    mark(40, 24);
    mark(0, gauge->h);
    mark(0, roundIcons[0]->h);
    mark(0, roundIcons[1]->h);
    mark(0, roundIcons[2]->h);
    if (state.floorDisp > 0) mark(h - floorFont[GLYPH_F]->h, floorFont[GLYPH_F]->h);
    for (SDL_Surface* glyph : stockFont) {
        const int digitH = stockFont[0] != nullptr ? stockFont[0]->h : NUM_YSIZE;
        if (glyph != nullptr) mark(h - digitH, glyph->h);
    }
    if (bossText != nullptr) mark((h - bossText->h) / 2, bossText->h);
    std::vector<char> refresh = rows;
    for (size_t r = 0; r < refresh.size() && r < hudRows.size(); r++) refresh[r] |= hudRows[r];
    hudRows = rows;
    hudRuns.clear();
    for (int r = 0; r < h;) {
        if (!refresh[r]) {
            r++;
            continue;
        }
        int end = r;
        while (end < h && refresh[end]) end++;
        hudRuns.push_back({r, end - r});
        r = end;
    }
    SDL_Surface* work = hud.getSurface();
    for (const auto& run : hudRuns) {
        SDL_Rect band = {0, static_cast<Sint16>(run.first), static_cast<Uint16>(w), static_cast<Uint16>(run.second)};
        SDL_FillRect(work, &band, SDL_MapRGBA(work->format, 0, 0, 0, 0));
    }
}

GameMain::HudKey GameMain::CurrentHudKey() const {
    HudKey k;
    k.paused = state.paused;
    k.life = state.life;
    k.capacity = state.capacity;
    k.ammo = state.ammo;
    k.weapon = state.weapon;
    k.stock = state.stock;
    k.floorAlpha = state.floorDisp > 0 ? FloorNumberAlpha(state.floorDisp) : -1;
    k.floor = state.floorDisp > 0 ? state.floor : 0;
    k.bossText = bossText;
    k.bossTextSerial = bossTextSerial;
    return k;
}

bool GameMain::HudKey::operator==(const HudKey& o) const {
    return paused == o.paused && life == o.life && capacity == o.capacity && ammo == o.ammo && weapon == o.weapon &&
           stock == o.stock && floorAlpha == o.floorAlpha && floor == o.floor && bossText == o.bossText &&
           bossTextSerial == o.bossTextSerial;
}

void GameMain::UploadHud() {
    for (const auto& run : hudRuns) hud.UploadRows(run.first, run.second);
}

void GameMain::ComposeHud(const PlayState& s, SDL_Surface* work) const {
    const int w = s.screenW, h = s.screenH;
    SDL_Surface* centre = s.paused ? pauseImg : sight;
    SDL_Rect at = {static_cast<Sint16>((w - centre->w) / 2), static_cast<Sint16>((h - centre->h) / 2), 0, 0};
    SDL_AlphaTestBlitSurface(centre, nullptr, work, &at);

    if (s.life > 0) {
        const LifeColour colour = LifeBarColour(s.life);
        SDL_Rect bar = {77, 40, static_cast<Uint16>(s.life), 24};
        SDL_FillRect(work, &bar, SDL_MapRGBA(work->format, 255, 0, static_cast<Uint8>(colour.g),
                                             static_cast<Uint8>(colour.r)));
    }
    at = {0, 0, 0, 0};
    SDL_AlphaTestBlitSurface(gauge, nullptr, work, &at);

    const int w0 = roundIcons[0]->w;
    for (int i = 0; i < s.capacity; i++) {
        at = {static_cast<Sint16>(w - (i + 1) * w0), 0, 0, 0};
        SDL_UpperBlit(roundIcons[MagazineIcon(i, s.ammo, s.weapon)], nullptr, work, &at);
    }

    int widths[FONT_GLYPHS];
    if (s.floorDisp > 0) {
        const int alpha = FloorNumberAlpha(s.floorDisp);
        for (int i = 0; i < FONT_GLYPHS; i++) widths[i] = GlyphWidth(floorFont, i);
        const Sint16 y = static_cast<Sint16>(h - floorFont[GLYPH_F]->h);
        for (const GlyphPlace& g : FloorNumberLayout(s.floor, widths, w)) {
            if (floorFont[g.glyph] == nullptr) continue;
            at = {static_cast<Sint16>(g.x), y, 0, 0};
            SDL_AlphaBlendBlitSurface(floorFont[g.glyph], nullptr, alpha, work, &at);
        }
    }

    for (int i = 0; i < FONT_GLYPHS; i++) widths[i] = GlyphWidth(stockFont, i);
    const int digitH = stockFont[0] != nullptr ? stockFont[0]->h : NUM_YSIZE;
    for (const GlyphPlace& g : StockLayout(s.stock, widths)) {
        if (stockFont[g.glyph] == nullptr) continue;
        at = {static_cast<Sint16>(g.x), static_cast<Sint16>(h - digitH), 0, 0};
        SDL_UpperBlit(stockFont[g.glyph], nullptr, work, &at);
    }

    if (bossText != nullptr) {
        at = {static_cast<Sint16>((w - bossText->w) / 2), static_cast<Sint16>((h - bossText->h) / 2), 0, 0};
        SDL_UpperBlit(bossText, nullptr, work, &at);
    }
}

void GameMain::Paint(int alpha, int blue, int green, int red) {
    paint[0] = alpha;
    paint[1] = blue;
    paint[2] = green;
    paint[3] = red;
    // The alpha test drops every texel of a transparent paint: skip its quad.
    overlayShown = alpha != 0;
}

void GameMain::ComposePaint() {
    // A fade changes only its alpha from turn to turn: the overlay holds the
    // paint's colour opaque, filled and uploaded when the colour changes, and
    // is drawn with the colour's alpha scaled to the paint's (the bytes of a
    // surface filled at that alpha, see the frame comparison test).
    const bool scaled = !PlainDrawing();
    OverlayLayer& layer = PaintLayer();
    SDL_Surface* work = layer.getSurface();
    if (work == nullptr) return;
    const Uint32 pixel = SDL_MapRGBA(work->format, static_cast<Uint8>(scaled ? 255 : paint[0]),
                                     static_cast<Uint8>(paint[1]), static_cast<Uint8>(paint[2]),
                                     static_cast<Uint8>(paint[3]));
    if (pixel == composedPaint && scaled) return;
    SDL_FillRect(work, nullptr, pixel);
    layer.Upload();
    if (scaled) composedPaint = pixel;
}

OverlayLayer& GameMain::PaintLayer() {
    if (!PlainDrawing()) return overlay;
    if (plainOverlay.getSurface() == nullptr) plainOverlay.Init(state.screenW, state.screenH);
    return plainOverlay;
}

float GameMain::PaintAlpha() const { return PlainDrawing() ? 1.0f : static_cast<float>(paint[0]) / 255.0f; }

void GameMain::ApplyLifePaint(LifePaint paint) {
    switch (paint) {
        case PAINT_DAMAGE_FLASH:
            Paint(85, 0, 0, 255);
            break;
        case PAINT_FLASH_END:
            Paint(0, 0, 0, 255);
            break;
        case PAINT_DEATH_FADE:
            Paint(DeathFadeAlpha(state.timer), 0, 0, 255);
            break;
        case PAINT_DEATH_OPAQUE:
            VBMP3Wrap::vbmp3_stop();
            Paint(255, 0, 0, 255);
            break;
        case PAINT_KEEP:
            break;
    }
}

void GameMain::Draw() {
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    // An opaque paint covers the whole window: the view and the display
    // under it would not change a pixel.
    const bool covered = overlayShown && paint[0] == 255 && !PlainDrawing();
    if (!covered) DrawViewAndDisplay();
    // The plain way draws the paint whatever it is: a transparent one
    // changes no pixel.
    if (overlayShown || PlainDrawing()) {
        glEnable(GL_BLEND);
        ComposePaint();
        PaintLayer().DrawQuad(-0.4f, -0.3f, 0.4f, 0.3f, -BoardZ + 0.00001f, PaintAlpha());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    SDL_GL_SwapBuffers();
}

bool GameMain::ViewKey::operator==(const ViewKey& o) const {
    return pos[0] == o.pos[0] && pos[1] == o.pos[1] && pos[2] == o.pos[2] && yaw == o.yaw && pitch == o.pitch &&
           cells == o.cells && enemies == o.enemies;
}

void GameMain::ForgetViews() {
    views.Release();
    for (int i = 0; i < ViewStore::SLOTS; i++) {
        viewKeys[i] = ViewKey();
        viewKept[i] = false;
    }
    nextView = 0;
}

void GameMain::DrawViewItself() {
    glPushMatrix();
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glRotatef(state.pitch, 1, 0, 0);
    glRotatef(state.yaw, 0, 1, 0);
    glTranslatef(-state.pos[0], -(state.pos[1] + Looking[1]), -state.pos[2]);
    dungeon->DrawMap();
    glDisable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);
    enemy->Draw();
    for (Bullet* shot : shots) shot->Draw();
    LeaveViewState();
    glPopMatrix();
}

void GameMain::LeaveViewState() {
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

void GameMain::DrawView() {
    // On the stairs and while paused the body is held and the world does
    // not step: a view with no bullet or shot in it comes out the same for
    // the same camera, visible grid and enemies. Two views are kept, with
    // the keys of the last two drawn: a held body's height goes back and
    // forth between two values.
    const bool held = (state.flags & FLAG_STAIRS) != 0 || state.paused;
    ViewKey key;
    if (!held || PlainDrawing() || !shots.empty() || !enemy->DrawnState(&key.enemies)) {
        DrawViewItself();
        return;
    }
    for (int i = 0; i < 3; i++) key.pos[i] = state.pos[i];
    key.yaw = state.yaw;
    key.pitch = state.pitch;
    dungeon->VisibleCells(&key.cells);
    int seen = -1;
    for (int i = 0; i < ViewStore::SLOTS; i++) {
        if (!(viewKeys[i] == key)) continue;
        if (viewKept[i]) {
            views.PutBack(i);
            viewsPutBack++;
            LeaveViewState();
            return;
        }
        seen = i;
    }
    DrawViewItself();
    // A view is kept the second time it is drawn: a body held but still
    // moving costs no copies.
    if (seen >= 0) {
        viewKept[seen] = views.Keep(seen, state.screenW, state.screenH);
        return;
    }
    viewKeys[nextView] = std::move(key);
    viewKept[nextView] = false;
    nextView = (nextView + 1) % ViewStore::SLOTS;
}

void GameMain::DrawViewAndDisplay() {
    DrawView();

    // The two 2D layers just in front of the eye; the overlay over the display.
    glEnable(GL_BLEND);
    if (PlainDrawing()) {
        DrawPlainHud();
        return;
    }
    hud.DrawQuad(-0.38f, -0.288f, 0.38f, 0.288f, -BoardZ);
}

void GameMain::DrawPlainHud() {
    // Composed afresh, whole, from the state the display shows, in a layer
    // of its own: nothing the fast way kept (its key, its rows, its surface
    // and texture) goes into the picture.
    if (plainHud.getSurface() == nullptr && plainHud.Init(state.screenW, state.screenH) != 0) return;
    SDL_Surface* work = plainHud.getSurface();
    SDL_FillRect(work, nullptr, SDL_MapRGBA(work->format, 0, 0, 0, 0));
    ComposeHud(displayed, work);
    plainHud.Upload();
    plainHud.DrawQuad(-0.38f, -0.288f, 0.38f, 0.288f, -BoardZ);
}
