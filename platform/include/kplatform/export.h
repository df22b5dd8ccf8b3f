// Visibility of the platform layer: everything is built hidden and only what
// carries KP_API is exported from libkplatform.so.
#pragma once

#define KP_API __attribute__((visibility("default")))
