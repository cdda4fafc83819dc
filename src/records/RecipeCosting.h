// The costing of a production batch, as the recipe editor shows it and the
// batch posts it: each ingredient's quantity for the batch at its typed unit
// cost (or, left at 0, the raw material's default cost), plus the overhead,
// over the batch's output.
#pragma once

#include <vector>

namespace solvanta {

struct RecipeCostLine {
    double qty = 0;          // quantity the batch uses
    double unit_cost = 0;    // as typed; 0 or less: the default cost
    double default_cost = 0; // the raw material's cost price, else 70 % of its price
    bool counted = true;     // false: shown with its line cost but not an ingredient
};

struct RecipeCosting {
    int ingredients = 0;
    std::vector<double> line_costs; // per line, in order
    double raw = 0;
    double overhead = 0;
    double total = 0;
    double unit_cost = 0;           // total / output
    double suggested_wholesale = 0; // unit cost + 20 %
    double suggested_retail = 0;    // unit cost + 35 %
};

} // namespace solvanta
