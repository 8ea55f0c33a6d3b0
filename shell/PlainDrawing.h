// The plain way of drawing, for tests that compare it with the fast way the
// game draws by default: every layer uploaded whole and drawn as one blended
// quad (see OverlayLayer), the floor with the alpha test on and every
// material set anew for each face (see DungeonFloor::DrawMap), and the play
// scene's view, display and paint drawn afresh from its state every time
// (nothing kept from an earlier drawing is put back). Both ways give the same
// pixels; the fast one fills and changes state less.
#pragma once

void SetPlainDrawing(bool plain);
bool PlainDrawing();
