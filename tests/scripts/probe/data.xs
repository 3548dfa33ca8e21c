' Data becomes a MemoryBlock of its bytes; no bytes, no MemoryBlock.

Var m As MemoryBlock = ProbeNewValue("data", "hello")
Print m.Size >= 5
Print m.StringValue(0, 5)
Print m.Byte(0)
Print m.Byte(4)

Var nothing As Variant = ProbeNewValue("data", "")
Print nothing Is Nil

' Every conversion makes a block of its own.
Var other As MemoryBlock = ProbeNewValue("data", "hello")
Print other Is m
