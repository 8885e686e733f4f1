/*
 * Computes cell positions for the store's buttons from their sibling index, and restarts a fade on
 * an image whenever its object is enabled.
 */
#include "game/ui/StoreGrid.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

void StoreGrid::Arrange() {
    int cols = std::max(1, columns);
    const auto& kids = transform().children();
    int n = static_cast<int>(kids.size());
    // A grid with fewer children than columns is centred on the cells it really uses.
    int usedCols = std::min(cols, std::max(1, n));
    float rowWidth = usedCols * cellSize.x + (usedCols - 1) * spacing.x;
    for (int i = 0; i < n; ++i) {
        auto* rt = dynamic_cast<eng::RectTransform*>(kids[static_cast<size_t>(i)]);
        if (!rt) continue;
        int row = i / cols, col = i % cols;
        rt->anchorMin = rt->anchorMax = {0.5f, 1};
        rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = cellSize;
        // With 3 columns, 250 cells and 30 gaps a row is 810 wide; child 4 is row 1, column 1, so
        // it lands at x = -405 + 125 + 280 = 0 and y = -125 - 280 = -405.
        rt->anchoredPosition = {-rowWidth / 2 + cellSize.x / 2 + col * (cellSize.x + spacing.x),
                                -cellSize.y / 2 - row * (cellSize.y + spacing.y)};
    }
}

void FlashOnEnable::OnEnable() {
    auto* img = object().GetComponent<eng::Image>();
    if (!img) return;
    app().tweens.KillTarget(*img);
    img->color.a = startAlpha;
    app().tweens.Fade(*img, 0.0f, seconds).SetUpdate(true);
}
