Print "start"
Raise New OutOfBoundsException("gone too far")
Print "never"
