' NSAutoreleasePoolZVK: a pool opened by Constructor, its Handle, a second Constructor refused,
' and pools ended in any order.
Var outer As New NSAutoreleasePoolZVK
Print outer.Handle <> 0
Var inner As New NSAutoreleasePoolZVK
Print inner.Handle <> outer.Handle
Try
  inner.Constructor
Catch x As UnsupportedOperationException
  Print "UnsupportedOperationException: " + x.Message
End Try
' The outer pool ends first; the inner one ended with it.
outer = Nil
inner = Nil
Var again As New NSAutoreleasePoolZVK
Print again.Handle <> 0
