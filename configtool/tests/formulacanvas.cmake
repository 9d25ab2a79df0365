# The graphic formula editor offscreen: element boxes, palettes, the canvas
# with its drops, moves and merges, and the relation editor, on a project
# copied from the template.
zyn_test(tst_formulacanvas SOURCES tst_formulacanvas.cpp LIBS configtool_formulas)
