// Drawing decoded pictures on a canvas: WebGL from the I420 planes (three
// one-byte textures, BT.601 studio range in the fragment shader), or a 2D
// canvas with the decoder's own RGBA where WebGL is missing or not wanted.

const kVertex = `
attribute vec2 a_pos;
varying vec2 v_tex;
void main() {
  v_tex = vec2((a_pos.x + 1.0) * 0.5, (1.0 - a_pos.y) * 0.5);
  gl_Position = vec4(a_pos, 0.0, 1.0);
}`;

// The same arithmetic as the decoder's colour tables: luma clamped to
// 16..235, chroma to 16..240, then the BT.601 coefficients; the integer
// converter rounds where this one does not, so pixels may differ by one or
// two steps.
const kFragment = `
precision mediump float;
varying vec2 v_tex;
uniform sampler2D u_y, u_u, u_v;
void main() {
  float y = clamp(texture2D(u_y, v_tex).r * 255.0, 16.0, 235.0) - 16.0;
  float u = clamp(texture2D(u_u, v_tex).r * 255.0, 16.0, 240.0) - 128.0;
  float v = clamp(texture2D(u_v, v_tex).r * 255.0, 16.0, 240.0) - 128.0;
  float l = 1.1640625 * y;
  vec3 rgb = vec3(l + 1.59765625 * v, l - 0.390625 * u - 0.8125 * v, l + 2.015625 * u);
  gl_FragColor = vec4(clamp(floor(rgb + 0.5), 0.0, 255.0) / 255.0, 1.0);
}`;

class GlRenderer {
  constructor(canvas, gl) {
    this.kind = 'webgl';
    this.canvas = canvas;
    this.gl = gl;
    const program = gl.createProgram();
    for (const [type, source] of [[gl.VERTEX_SHADER, kVertex], [gl.FRAGMENT_SHADER, kFragment]]) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    }
    gl.linkProgram(program);
    gl.useProgram(program);
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const pos = gl.getAttribLocation(program, 'a_pos');
    gl.enableVertexAttribArray(pos);
    gl.vertexAttribPointer(pos, 2, gl.FLOAT, false, 0, 0);
    this.textures = ['u_y', 'u_u', 'u_v'].map((name, unit) => {
      const texture = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, p, gl.NEAREST);
      for (const p of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, p, gl.CLAMP_TO_EDGE);
      gl.uniform1i(gl.getUniformLocation(program, name), unit);
      return texture;
    });
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  }

  // Wants the I420 planes.
  get picture() {
    return 'i420';
  }

  draw(frame) {
    const { gl, canvas } = this;
    const p = frame.i420;
    if (canvas.width !== p.width || canvas.height !== p.height) {
      canvas.width = p.width;
      canvas.height = p.height;
    }
    gl.viewport(0, 0, p.width, p.height);
    const cw = (p.width + 1) >> 1;
    const ch = (p.height + 1) >> 1;
    [[p.y, p.width, p.height], [p.u, cw, ch], [p.v, cw, ch]].forEach(([plane, w, h], unit) => {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, this.textures[unit]);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, w, h, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, plane);
    });
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }
}

class CanvasRenderer {
  constructor(canvas, context) {
    this.kind = '2d';
    this.canvas = canvas;
    this.context = context;
  }

  // Wants the decoder's RGBA.
  get picture() {
    return 'rgba';
  }

  draw(frame) {
    const { canvas, context } = this;
    const p = frame.rgba;
    if (canvas.width !== p.width || canvas.height !== p.height) {
      canvas.width = p.width;
      canvas.height = p.height;
    }
    context.putImageData(new ImageData(p.data, p.width, p.height), 0, 0);
  }
}

// `wanted` is 'webgl' (falling back to 2D when there is no WebGL) or '2d'.
export function makeRenderer(canvas, wanted) {
  if (wanted !== '2d') {
    const gl = canvas.getContext('webgl', { antialias: false });
    if (gl) return new GlRenderer(canvas, gl);
  }
  return new CanvasRenderer(canvas, canvas.getContext('2d'));
}
