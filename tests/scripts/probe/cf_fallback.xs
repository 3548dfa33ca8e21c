' A host that has CFObjectZVK but not the class of the object's type: a CFObjectZVK wrapper.

Var v As Variant = ProbeNewObject("CFUUID")
Print v IsA CFObjectZVK
Print v IsA CFUUIDZVK
