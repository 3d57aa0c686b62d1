# Test-only: enters texture paint mode on the active mesh with a new black 64 x 64 byte image on
# every face, and registers "Dump Paint Image", which writes that image's pixels as PNG to
# paint_0.png, paint_1.png, ... in the current folder (the test's), one file per call.
import qpy

ob = qpy.context.active_object
image = qpy.data.images.new('Paint', 64, 64)
for face in ob.data.uv_textures[0].data:
    face.image = image
print('entered', sorted(qpy.ops.paint.texture_paint_toggle()), ob.mode, flush=True)


class DumpPaintImage(qpy.types.Operator):
    qv_idname = 'test.dump_paint_image'
    qv_label = 'Dump Paint Image'

    def execute(self, context):
        # The script's globals are gone once it has run.
        import os
        import qpy
        n = 0
        while os.path.exists('paint_%d.png' % n):
            n += 1
        path = os.path.abspath('paint_%d.png' % n)
        qpy.data.images['Paint'].save_render(path, context.scene)
        print('dumped', path, flush=True)
        return {'FINISHED'}


qpy.types.register(DumpPaintImage)
