// The one definition of the PNG writer used by screenshots.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
