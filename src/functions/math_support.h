#pragma once
// The factorial of math functions, which statistics uses too.

namespace vexa::functions {

// 1 below 2; otherwise the product 2 x 3 x ... up to the whole part of x, with x capped at
// 172 (products past 170! are infinite).
inline double factorial(double x) {
    if (x < 2)
        return 1;
    const double limit = x > 172 ? 172 : x;
    double product = 1;
    for (double m = 2; m <= limit; m += 1)
        product *= m;
    return product;
}

} // namespace vexa::functions
