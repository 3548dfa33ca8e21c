Print "checked"
Assert 1 + 1 = 2, "fine"
Assert 2 * 2 = 5, "arithmetic broke"
Print "never"
