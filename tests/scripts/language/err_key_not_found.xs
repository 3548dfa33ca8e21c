' A missing key that no Catch takes ends the run with the host's exception.
Var d As New Dictionary
d.Value("here") = 1
Print d.Value("here")
Print d.Value("gone")
Print "never"
