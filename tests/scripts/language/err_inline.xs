' This test runs the code in err_inline.args through -e instead of this file.
