' This test runs the code in inline.args through -e instead of this file.
