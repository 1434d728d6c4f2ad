/*
 * Stores an init_from child's text as the image path and cuts the file name from it on arrival.
 */
#include "collada/image.h"

std::string imageFileName(const std::string& path) {
    // A path ending in a separator gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CEl_Image::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeInitFrom) return false;
    path_ = child->getText() ? child->getText() : "";
    fileName_ = imageFileName(path_);
    return true;
}
