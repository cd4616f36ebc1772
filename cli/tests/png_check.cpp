// SPDX-License-Identifier: MIT
#include "png_check.h"

#include <cairo.h>

#include <gtest/gtest.h>

// Decodes the whole PNG, not just its signature.
void expect_png(const std::string &path) {
    cairo_surface_t *image = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << path;
    EXPECT_GE(cairo_image_surface_get_width(image), 800) << path;
    EXPECT_GE(cairo_image_surface_get_height(image), 600) << path;
    cairo_surface_destroy(image);
}
