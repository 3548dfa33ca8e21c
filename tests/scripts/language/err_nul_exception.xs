' A NUL in the message of an exception no Catch took is written as \x00, and the message
' goes on after it.
Raise New RuntimeException("before" + Chr(0) + "after", 1)
