// The order in which every search of the library steps from a cell to its
// neighbours: north, north-east, east, south-east, south, south-west, west,
// north-west, each as a change of row and of column. The order decides the
// first path met of each word, and so the order words are reported in.
// Not installed: a detail shared by the 4 x 4 solver and the engine.
#ifndef GRILEX_NEIGHBOUR_STEPS_H_
#define GRILEX_NEIGHBOUR_STEPS_H_

namespace grilex::detail {

constexpr int kNeighbourSteps[8][2] = {{-1, 0}, {-1, 1}, {0, 1},  {1, 1},
                                       {1, 0},  {1, -1}, {0, -1}, {-1, -1}};

}  // namespace grilex::detail

#endif  // GRILEX_NEIGHBOUR_STEPS_H_
