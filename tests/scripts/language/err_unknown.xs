Print "runs first"
Print missing + 1
