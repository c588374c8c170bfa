#pragma once

#include <map>
#include <string>
#include <vector>

#include "Library.h"

namespace furniture {

// What a piece becomes in our catalogue.
struct Target {
    std::string id;       // catalogue id, also the stem of every file written
    std::string category; // one of our category ids
    int constraint = 0;   // placement kind: 0 standing, 2 opening, 3 hung from the ceiling
};

// Textures are at most this many pixels on their longer side, as WebP.
constexpr int kTextureSide = 512;
constexpr int kIconSide = 256;
constexpr int kPlanPixelsPerMetre = 100;

// Our place for a piece: its category and placement kind, or false with `why` for a piece
// our catalogue cannot hold (a door or window whose opening is not a rectangle, one that
// does not cut its wall).
bool placeOf(const Piece& piece, Target& target, std::string& why);

struct Planned {
    const Library* library = nullptr;
    const Piece* piece = nullptr;
    Target target;
};

// Every piece of the libraries our catalogue takes, in order, with its target and a unique id
// made of the library's and the piece's names (characters file systems refuse become "_");
// `leftOut` counts the others by why.
std::vector<Planned> plan(const std::vector<Library>& libraries, std::map<std::string, int>& leftOut);

// Converts one piece whose archive entries are `files` into the resources under `out`
// ("Database/Models/<id>.mod" and ".matl", "Textures/Furniture/<id>/...", the icon, the plan
// picture and, for an opening with leaves, their swing). Its axes: width along y, front towards
// +x, z up, centred in the plan, standing from its elevation (a ceiling piece hangs down from
// z = 0), sized as the library says. `written` gets the paths written, relative to `out`.
// False with `error` (one line) for a damaged model.
bool convertPiece(const Piece& piece, const Target& target, const std::map<std::string, std::string>& files,
                  const std::string& out, std::vector<std::string>& written, std::string& error);

} // namespace furniture
