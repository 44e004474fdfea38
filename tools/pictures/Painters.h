// The painter of each picture, grouped by file: Props, Lights, Figures, Titles.
#pragma once

#include "Art.h"

enum Facing { kUp, kRight, kDown, kLeft };  // clockwise, so a quarter turn is +1

// Props.cpp
Image paintFloor(Studio& st, bool leftEnd, bool rightEnd);
Image paintColumn(Studio& st);
Image paintFadedColumn(Studio& st);
Image paintRock(Studio& st);
Image paintBarrel(Studio& st);
Image paintSunkBarrel(Studio& st);
Image paintSpikedHole(Studio& st);
Image paintShooter(Studio& st, Facing facing);
Image paintArrow(Studio& st, Facing facing);

// Lights.cpp
Image paintLamp(Studio& st);
Image paintLava(Studio& st);
Image paintFire(Studio& st);
Image paintSavePoint(Studio& st, bool active);
Image paintExit(Studio& st);
// Flames rising from (baseX, baseY), scaled from a 32x56 fire; frame picks one of three poses.
void paintFlame(Studio& st, Image& img, int baseX, int baseY, double sx, double sy, int frame);

// Figures.cpp
Image paintPlayer(Studio& st, Facing facing);
Image paintBrokenPlayer(Studio& st);
Image paintKitten(Studio& st);

// Titles.cpp
Image paintLogo(Studio& st);
Image paintEnd(Studio& st);
