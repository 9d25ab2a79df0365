# The graphic formula editor offscreen: element boxes, palettes, the canvas
# with its drops, moves and merges, and the relation editor, on a project
# copied from the template.
zyn_test(tst_formulacanvas SOURCES tst_formulacanvas.h tst_formulacanvas.cpp tst_formulacanvas_drops.cpp
    tst_formulacanvas_edits.cpp LIBS configtool_formulas)
