// Products of 4 x 4 matrices.
#include "video/matrix3d.h"

namespace {

constexpr Matrix3d IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

enum Axis { X, Y, Z };

/// Turns one axis towards another.
void rotate(Matrix3d& matrix, Axis from, Axis towards, double sine, double cosine) {
    // A point on axis `from` is multiplied by that row, so it moves to cosine along `from` and
    // sine along `towards`: RotZ with sine 1 and cosine 0 takes (1, 0, 0) to (0, 1, 0).
    Matrix3d factor = IDENTITY;
    factor[from][from] = cosine;
    factor[from][towards] = sine;
    factor[towards][from] = -sine;
    factor[towards][towards] = cosine;
    matrix3d_Multiply(matrix, factor);
}

} // namespace

void matrix3d_Identity(Matrix3d& matrix) { matrix = IDENTITY; }

void matrix3d_Multiply(Matrix3d& matrix, const Matrix3d& factor) {
    Matrix3d product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // From the first term, not from +0.0, so that four terms of -0.0 sum to -0.0.
            double sum = matrix[row][0] * factor[0][column];
            for (int i = 1; i < 4; ++i) sum += matrix[row][i] * factor[i][column];
            product[row][column] = sum;
        }
    }
    // Stored only now, because every element needs the old matrix, and `factor` may be the same
    // object.
    matrix = product;
}

void matrix3d_Translate(Matrix3d& matrix, double x, double y, double z) {
    Matrix3d factor = IDENTITY;
    // The point's fourth coordinate, 1, picks up this row: moving (1, 2, 3) by (5, 0, 0) gives (6,
    // 2, 3).
    factor[3] = {x, y, z, 1};
    matrix3d_Multiply(matrix, factor);
}

void matrix3d_RotX(Matrix3d& matrix, double sine, double cosine) { rotate(matrix, Y, Z, sine, cosine); }
// From Z to X, not X to Z: swapping the two would reverse the turn.
void matrix3d_RotY(Matrix3d& matrix, double sine, double cosine) { rotate(matrix, Z, X, sine, cosine); }
void matrix3d_RotZ(Matrix3d& matrix, double sine, double cosine) { rotate(matrix, X, Y, sine, cosine); }
