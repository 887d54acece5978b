/*
 * Makes a placeholder texture, or answers null when memory runs out.
 */
#include "engine/render/cPlaceholderTexture.h"

#include <new>

IBase* newPlaceholderTexture()
{
    return new (std::nothrow) cPlaceholderTexture();
}
