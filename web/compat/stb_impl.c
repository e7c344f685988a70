// The Ogg Vorbis decoder of the browser build, from the same header the desktop build links
// as Debian's libstb (/usr/include/stb); the image code is compiled in engine/render/Image.cpp.
#include <stb_vorbis.h>
