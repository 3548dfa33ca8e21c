' Never runs: err_argument.args passes an argument run does not know.
Print "never"
