/*
 * Assigns the reader functions to a new hooks table and returns it by value; other hooks stay as
 * the table's type leaves them.
 */
#include "collada/material_hooks.h"

#include "collada/animation.h"
#include "collada/camera.h"
#include "collada/light.h"
#include "collada/material_description.h"

SceneBuilderHooks documentReaders() {
    SceneBuilderHooks hooks;
    hooks.buildMaterial = buildMaterial;
    hooks.fillLight = fillLight;
    hooks.fillCamera = fillCamera;
    hooks.linkCameraTarget = linkCameraTarget;
    hooks.sampleAnimations = sampleAnimations;
    return hooks;
}
