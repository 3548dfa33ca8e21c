' A UTF-8 byte-order mark before the first line is no part of the script.
Print "first"
