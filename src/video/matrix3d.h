// 4 x 4 matrices for the transformations of 3-D video hardware.
#pragma once

#include <array>

/// Element [row][column]. Points are rows (x, y, z, 1) multiplied from the left, so a translation lies in row 3, and
/// the transformations reach a point in the order of the calls below.
using Matrix3d = std::array<std::array<double, 4>, 4>;

void matrix3d_Identity(Matrix3d& matrix);

/// `factor` may be the matrix itself.
void matrix3d_Multiply(Matrix3d& matrix, const Matrix3d& factor);

void matrix3d_Translate(Matrix3d& matrix, double x, double y, double z);

/// Right-handed turns about an axis.
void matrix3d_RotX(Matrix3d& matrix, double sine, double cosine);
void matrix3d_RotY(Matrix3d& matrix, double sine, double cosine);
void matrix3d_RotZ(Matrix3d& matrix, double sine, double cosine);
