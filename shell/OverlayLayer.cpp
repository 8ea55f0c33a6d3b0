#include "shell/OverlayLayer.h"

#include <SDL_opengl.h>

#include <cstdio>

#include "shell/PngImage.h"

OverlayLayer::OverlayLayer()
    : initialized(false), width(0), height(0), texW(1), texH(1), texture(0), surface(nullptr) {}

OverlayLayer::~OverlayLayer() {}

unsigned OverlayLayer::TextureSize(unsigned n) {
    unsigned size = 1;
    while (size < n) {
        size *= 2;
    }
    return size;
}

SDL_Surface* OverlayLayer::CreateWorkSurface(int w, int h) {
    SDL_Surface* created = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF000000, 0x00FF0000,
                                                0x0000FF00, 0x000000FF);
    if (created == nullptr) {
        std::printf("CreateRGBSurface failure: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_FillRect(created, nullptr, SDL_MapRGBA(created->format, 0, 0, 0, 0));
    return created;
}

int OverlayLayer::Init(int w, int h) {
    if (initialized) {
        Finalize();
    }
    initialized = true;
    surface = CreateWorkSurface(w, h);
    if (surface == nullptr) {
        return -1;
    }
    return CreateTexture(w, h);
}

int OverlayLayer::InitTexture(int w, int h) {
    if (initialized) {
        Finalize();
    }
    initialized = true;
    return CreateTexture(w, h);
}

int OverlayLayer::CreateTexture(int w, int h) {
    width = static_cast<unsigned>(w);
    height = static_cast<unsigned>(h);
    texW = TextureSize(width);
    texH = TextureSize(height);

    GLuint name = 0;
    glGenTextures(1, &name);
    texture = name;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Only the storage is wanted: the texels outside the layer are never shown
    // and the layer's own corner is replaced by every upload.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(texW), static_cast<GLsizei>(texH),
                 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return 0;
}

void OverlayLayer::Finalize() {
    if (!initialized) {
        return;
    }
    if (texture != 0) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
        texture = 0;
    }
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
    initialized = false;
}

int OverlayLayer::Upload() {
    return Upload(surface);
}

int OverlayLayer::Upload(SDL_Surface* from) {
    if (texture == 0) {
        return -1;
    }
    return MURLO_COMMON::SDL_Surface_to_GLTexture(from, texture);
}

void OverlayLayer::DrawQuad(float left, float bottom, float right, float top, float z) const {
    // Ratios of the unsigned sizes taken as float: 800 / 1024 is 0.78125, not 0.
    const float s = static_cast<float>(width) / static_cast<float>(texW);
    const float t = static_cast<float>(height) / static_cast<float>(texH);

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, t);
    glVertex3f(left, bottom, z);
    glTexCoord2f(s, t);
    glVertex3f(right, bottom, z);
    glTexCoord2f(s, 0.0f);
    glVertex3f(right, top, z);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(left, top, z);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void OverlayLayer::Draw2D(float z) const {
    DrawQuad(0.0f, 0.0f, static_cast<float>(width) - 1.0f, static_cast<float>(height) - 1.0f, z);
}
