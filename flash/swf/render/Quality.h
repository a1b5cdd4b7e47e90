// Stage quality as the rasteriser sees it: anti-aliased, or aliased as at LOW quality, where a
// pixel is covered when its centre is (a centre on a left or top edge counts as inside).
#pragma once

namespace swf::render {

// For the calling thread's filling and stroking from now on.
void SetAliased(bool Aliased);
bool Aliased();

}  // namespace swf::render
