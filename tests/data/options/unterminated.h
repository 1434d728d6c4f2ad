/*
	ExpOpt{
cS=1
dwBoneLimit=20
